#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pack/ppm_encoder.h"
#include "support/decode_rig.h"
#include "support/random_bytes.h"

using Bytes = std::vector<uint8_t>;

namespace {

Bytes text(size_t size, uint32_t seed) {
  static const char* words[] = {"the ",  "model ", "context ", "of ",   "escape ", "symbol ", "range ", "and ",
                                "a ",    "order ", "text\n",   "unit ", "heap ",   "file ",   "bits ",  "to ",
                                "PPMd ", "<html>", "</p>\n",   "int ",  "x = 0;",  "{\n",     "}\n",    "// "};
  std::mt19937 rng(seed);
  Bytes data;
  while (data.size() < size) {
    const char* w = words[std::min(rng() % 24, rng() % 24)];
    data.insert(data.end(), w, w + strlen(w));
    if (rng() % 50 == 0) data.push_back(uint8_t('0' + rng() % 10));
  }
  data.resize(size);
  return data;
}

Bytes ppm_file(pack::PpmEncoder& encoder, const Bytes& data, bool fresh_model) {
  Bytes out;
  encoder.begin_block(out, fresh_model, pack::rarest_byte(data.data(), data.size()));
  encoder.encode(data.data(), data.size());
  encoder.end_block(true);
  return out;
}

testing::AssertionResult same_bytes(const std::string& decoded, const Bytes& expected) {
  size_t i = 0;
  while (i < decoded.size() && i < expected.size() && uint8_t(decoded[i]) == expected[i]) ++i;
  if (i == decoded.size() && i == expected.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "decoded " << decoded.size() << " bytes of " << expected.size()
                                     << ", first difference at " << i;
}

TEST(PpmRoundTrip, Smoke) {
  for (uint32_t order : {2u, 6u, 16u, 64u}) {
    pack::PpmEncoder encoder({order, 1, 0, 0});
    Bytes data = text(300000, order);
    Bytes packed = ppm_file(encoder, data, true);
    DecodeRig rig;
    EXPECT_TRUE(same_bytes(rig.decode(packed, i64(data.size())), data)) << order;
    printf("order %u: %zu -> %zu\n", order, data.size(), packed.size());
  }
}

}  // namespace
