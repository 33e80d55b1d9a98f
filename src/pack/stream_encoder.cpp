#include "pack/stream_encoder.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "pack/lz_encoder.h"

namespace pack {

namespace {

// The trial codes this much of a file both ways, each from a fresh start.
constexpr size_t TRIAL_SIZE = 256 * 1024;
// PPMd decodes several times slower than LZ: it must save this much (in
// 1/64ths of the LZ size) to be chosen.
constexpr size_t PPM_MIN_SAVING_64THS = 2;
// The best levels pack text at most about this much (in 1/8ths) smaller than
// the normal one (measured on English text and C headers: 5 to 11 %).
constexpr size_t BEST_GAIN_8THS = 1;
// PPMd input is read and coded in pieces of this size.
constexpr size_t PIECE_SIZE = 1 << 20;
// Model memory a byte of text may take at high orders, with room to spare.
constexpr size_t MODEL_BYTES_PER_BYTE = 32;

// Gives the bytes read ahead for the trial first, then the rest of the source.
class ReplaySource : public ByteSource {
 public:
  ReplaySource(const std::vector<uint8_t>& head, ByteSource& rest) : head_(head), rest_(rest) {}
  size_t read(uint8_t* out, size_t count) override {
    if (at_ < head_.size()) {
      size_t n = std::min(count, head_.size() - at_);
      std::memcpy(out, head_.data() + at_, n);
      at_ += n;
      return n;
    }
    return rest_.read(out, count);
  }
  bool rewind() override { return false; }

 private:
  const std::vector<uint8_t>& head_;
  ByteSource& rest_;
  size_t at_ = 0;
};

// Text as PPMd wants it: printable characters (any code page or UTF-8)
// with line breaks and tabs, control bytes at most 1 in 100. Program code
// and tables decode several times faster as LZ, at about the same size,
// once a solid stream gives LZ its history.
bool looks_like_text(const std::vector<uint8_t>& sample) {
  size_t control = 0;
  for (uint8_t b : sample) control += b < 32 && b != '\n' && b != '\r' && b != '\t' && b != '\f';
  return control * 100 <= sample.size();
}

size_t read_up_to(ByteSource& source, std::vector<uint8_t>& out, size_t count) {
  out.resize(count);
  size_t got = 0;
  while (got < count) {
    size_t n = source.read(out.data() + got, count - got);
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return got;
}

}  // namespace

PpmSettings default_ppm_settings(int level) {
  PpmSettings settings;
  // Higher orders pack text smaller and decode about as fast (lz_bench);
  // they need more memory before the model restarts.
  settings.order = level >= LZ_LEVEL_BEST ? 16 : 8;
  settings.memory_mb = level >= LZ_LEVEL_BEST ? 128 : 64;
  // Measured on English text and C headers: repeats from 128 bytes on pay
  // as matches (licences and boilerplate that recur megabytes apart); runs
  // of one byte never beat the model.
  settings.min_match = 128;
  settings.min_run = 0;
  return settings;
}

bool level_tries_ppm(int level) { return level >= LZ_LEVEL_NORMAL; }

struct StreamEncoder::State {
  explicit State(const StreamOptions& o) : options(o), lz(o.level, o.filters, o.threads) {}

  PpmEncoder& ppm_encoder() {
    if (!ppm) ppm.reset(new PpmEncoder(options.ppm));
    return *ppm;
  }

  // Codes the sample both ways from scratch; true when PPMd pays. Above the
  // normal level LZ is first tried at the normal one, several times faster:
  // only when that leaves the answer open does the level's own LZ decide.
  bool ppm_pays(const std::vector<uint8_t>& sample) {
    if (sample.empty() || !looks_like_text(sample)) return false;
    // The first two trials do not depend on each other: with a second thread they run side by side.
    size_t ppm_size = 0;
    std::thread ppm_thread;
    if (options.threads > 1) {
      ppm_thread = std::thread([&] { ppm_size = trial_ppm_size(sample); });
    } else {
      ppm_size = trial_ppm_size(sample);
    }
    const int first_level = std::min(options.level, LZ_LEVEL_NORMAL);
    size_t lz_size = trial_lz_size(trial_first_lz, first_level, sample);
    if (ppm_thread.joinable()) ppm_thread.join();
    auto pays_against = [&](size_t lz) { return ppm_size + lz * PPM_MIN_SAVING_64THS / 64 < lz; };
    if (first_level == options.level || !pays_against(lz_size)) return pays_against(lz_size);
    if (pays_against(lz_size - lz_size * BEST_GAIN_8THS / 8)) return true;
    return pays_against(trial_lz_size(trial_lz, options.level, sample));
  }

  size_t trial_lz_size(std::unique_ptr<LzEncoder>& encoder, int level, const std::vector<uint8_t>& sample) {
    if (!encoder) encoder.reset(new LzEncoder(level, options.filters, options.threads));
    return encoder->encode_file(sample.data(), sample.size(), false).size();
  }

  size_t trial_ppm_size(const std::vector<uint8_t>& sample) {
    if (!trial_ppm) trial_ppm.reset(new PpmEncoder(options.ppm));
    std::vector<uint8_t> packed;
    trial_ppm->forget_history();
    trial_ppm->begin_block(packed, true, rarest_byte(sample.data(), sample.size()));
    trial_ppm->encode(sample.data(), sample.size());
    trial_ppm->end_block(true);
    return packed.size();
  }

  void encode_ppm(ByteSource& source, ByteSink& sink, bool solid) {
    std::vector<uint8_t> out;
    PpmEncoder& encoder = ppm_encoder();
    // Matches may reach back only over bytes this encoder has seen.
    if (!solid || last != Method::PPMD) encoder.forget_history();
    if (solid && last == Method::LZ) lz.yield_to_other_block(out);
    std::vector<uint8_t> piece;
    read_up_to(source, piece, PIECE_SIZE);
    // A small file on its own gets a model no larger than it can fill: the
    // extracting process allocates all of it.
    uint32_t memory_mb = 0;
    if (!solid && !options.solid_stream && piece.size() < PIECE_SIZE)
      memory_mb = std::min(options.ppm.memory_mb, uint32_t(piece.size() * MODEL_BYTES_PER_BYTE >> 20) + 1);
    encoder.begin_block(out, !solid, rarest_byte(piece.data(), piece.size()), memory_mb);
    while (!piece.empty()) {
      encoder.encode(piece.data(), piece.size());
      sink.write(out.data(), out.size());
      out.clear();
      read_up_to(source, piece, PIECE_SIZE);
    }
    encoder.end_block(true);
    sink.write(out.data(), out.size());
  }

  StreamOptions options;
  LzEncoder lz;
  std::unique_ptr<PpmEncoder> ppm;
  std::unique_ptr<LzEncoder> trial_first_lz;  // at the level, or the normal one below the best levels
  std::unique_ptr<LzEncoder> trial_lz;        // at the level, when the first trial was at the normal one
  std::unique_ptr<PpmEncoder> trial_ppm;
  Method last = Method::AUTO;  // AUTO before the first file of a stream
};

StreamEncoder::StreamEncoder(const StreamOptions& options) : state_(new State(options)) {}

StreamEncoder::~StreamEncoder() = default;

Method StreamEncoder::last_method() const { return state_->last; }

void StreamEncoder::set_method(Method method) { state_->options.method = method; }

void StreamEncoder::encode_file(ByteSource& source, ByteSink& sink, bool solid) {
  State& s = *state_;
  if (!solid) s.last = Method::AUTO;
  Method method = s.options.method;
  std::vector<uint8_t> sample;
  if (method == Method::AUTO) {
    read_up_to(source, sample, TRIAL_SIZE);
    method = s.ppm_pays(sample) ? Method::PPMD : Method::LZ;
  }
  ReplaySource input(sample, source);
  if (method == Method::PPMD) {
    s.encode_ppm(input, sink, solid);
  } else {
    // After PPMd the decoder expects a block header, which a solid LZ file
    // that follows writes anyway (StreamWriter).
    s.lz.encode_file(input, sink, solid);
  }
  s.last = method;
}

std::vector<uint8_t> StreamEncoder::encode_file(const uint8_t* data, size_t size, bool solid) {
  return encode_in_memory(*this, data, size, solid);
}

}  // namespace pack
