/*
 * Builds a header's name field from a UTF-16 name: the OEM form alone for printable ASCII, else
 * UTF-8, or the OEM bytes, a zero and a compact encoding. The compact encoding starts with the
 * most frequent nonzero high byte, then groups items four per flag byte. Each item is a single
 * character or a run copied from the OEM bytes, with an optional low-byte correction.
 */
#include "pack/name_encoding.h"

#include <map>

#include "platform/charset.h"
#include "platform/utf8.h"

namespace pack {

namespace {

// Runs store their length minus 2 in seven bits, the eighth marking a corrected run: 129 gives
// 0x7F.
constexpr size_t MAX_RUN = 0x7F + 2;

// Appends items four to a flag byte, most significant pair first.
class CompactWriter {
 public:
  explicit CompactWriter(uint8_t high) { out_.push_back(high); }

  void item(int mode, std::initializer_list<uint8_t> data) {
    if (pairs_ == 0) {
      flag_at_ = out_.size();
      out_.push_back(0);
      pairs_ = 4;
    }
    // The first item of a group goes in bits 7-6, so mode 3 there sets 0xC0; the fourth goes in
    // bits 1-0.
    out_[flag_at_] |= uint8_t(mode << (2 * (pairs_ - 1)));
    pairs_--;
    out_.insert(out_.end(), data);
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
  size_t flag_at_ = 0;
  int pairs_ = 0;
};

// Length of a run at i whose characters are 8-bit name bytes plus a fixed
// correction on the high byte H (plain copies when correction is absent).
size_t run_length(const std::string& name8, const std::u16string& wide, size_t i, int high, int correction) {
  size_t n = 0;
  while (i + n < wide.size() && i + n < name8.size() && n < MAX_RUN) {
    uint8_t b = uint8_t(name8[i + n]);
    char16_t want = correction < 0 ? char16_t(b) : char16_t(((b + correction) & 0xFF) | (high << 8));
    if (wide[i + n] != want) break;
    n++;
  }
  return n;
}

uint8_t most_common_high_byte(const std::u16string& wide) {
  std::map<uint8_t, int> counts;
  for (char16_t c : wide)
    if (c >> 8) counts[uint8_t(c >> 8)]++;
  uint8_t best = 0;
  int best_count = 0;
  // Ties keep the smallest high byte, as the map iterates in ascending order and only a larger
  // count replaces; with no nonzero high byte the result is 0.
  for (auto& [high, count] : counts)
    if (count > best_count) best = high, best_count = count;
  return best;
}

std::string to_utf8(const std::u16string& wide) {
  std::string out;
  char bytes[4];
  for (const wchar* p = wide.c_str(); *p;) out.append(bytes, size_t(encode_utf8(next_utf16(p), bytes)));
  return out;
}

}  // namespace

std::vector<uint8_t> encode_compact_name(const std::string& name8, const std::u16string& wide) {
  uint8_t high = most_common_high_byte(wide);
  CompactWriter writer(high);
  for (size_t i = 0; i < wide.size();) {
    size_t plain = run_length(name8, wide, i, high, -1);
    // The correction makes the OEM byte match this character's low byte: OEM 0x41 under low byte
    // 0x43 gives 2.
    int correction = i < name8.size() ? ((wide[i] & 0xFF) - uint8_t(name8[i])) & 0xFF : 0;
    size_t corrected = (wide[i] >> 8) == high ? run_length(name8, wide, i, high, correction) : 0;
    // A plain run costs one byte and a corrected one two, hence the thresholds of 2 and 3; on a
    // tie the plain run wins.
    if (plain >= 2 && plain >= corrected) {
      writer.item(3, {uint8_t(plain - 2)});
      i += plain;
    } else if (corrected >= 3) {
      writer.item(3, {uint8_t(0x80 | (corrected - 2)), uint8_t(correction)});
      i += corrected;
    } else {
      char16_t c = wide[i++];
      if ((c >> 8) == 0)
        writer.item(0, {uint8_t(c)});
      else if ((c >> 8) == high)
        writer.item(1, {uint8_t(c)});
      else
        writer.item(2, {uint8_t(c), uint8_t(c >> 8)});
    }
  }
  return writer.take();
}

EncodedName encode_name(const std::u16string& name) {
  EncodedName result;
  std::u16string terminated = name;
  char ansi[NAME_SIZE * 4];
  // A failed conversion leaves the 8-bit name empty.
  if (!to_narrow(reinterpret_cast<const wchar*>(terminated.c_str()), ansi, sizeof ansi)) ansi[0] = 0;
  char oem[NAME_SIZE];
  ansi_to_oem(ansi, oem);
  std::string name8 = oem;

  bool plain = true;
  for (char16_t c : name) plain = plain && c >= 32 && c < 128;
  if (plain) {
    result.field.assign(name8.begin(), name8.end());
    return result;
  }

  result.has_unicode = true;
  std::string utf8 = to_utf8(name);
  std::vector<uint8_t> compact = encode_compact_name(name8, name);
  // Equal sizes keep the OEM-plus-compact form.
  if (utf8.size() < name8.size() + 1 + compact.size()) {
    result.field.assign(utf8.begin(), utf8.end());
  } else {
    result.field.assign(name8.begin(), name8.end());
    result.field.push_back(0);
    result.field.insert(result.field.end(), compact.begin(), compact.end());
  }
  return result;
}

}  // namespace pack
