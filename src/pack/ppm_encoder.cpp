/*
 * Encodes PPMd blocks: a block header, then every byte coded through the shared model into a range
 * encoder, with runs and repeats optionally sent as escape codes. State keeps the model, the
 * current RangeEncoder, a copy of the decoder's window and a hash table of the newest position for
 * each 8-byte string. Calls must go begin_block, any number of encode calls, then end_block.
 * add_history and forget_history adjust only the window and the hash table, so later blocks can
 * refer to other blocks' bytes or are barred from earlier ones.
 */
#include "pack/ppm_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pack/match_window.h"
#include "pack/range_encoder.h"
#include "platform/error_state.h"
#include "unpack/ppm_format.h"
#include "unpack/ppm_model.h"

namespace pack {

namespace {

// The hash table has 2^18 heads.
constexpr int HASH_BITS = 18;
constexpr uint32_t HASHED_BYTES = 8;  // shorter repeats never pay as matches
constexpr uint32_t MAX_MATCH_LENGTH = ppm::MAX_MATCH_STEP;
constexpr uint32_t MAX_RUN_LENGTH = 255 + ppm::RUN_MIN_LENGTH;
// Matches may reach back one window (the decoder's) less a byte.
constexpr uint32_t MAX_MATCH_DISTANCE = lz::WINDOW_SIZE - 1;

// Reads 8 bytes from p, multiplies, and keeps the top HASH_BITS bits, so the result always indexes
// head.
uint32_t hash8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - HASH_BITS));
}

// The encoder's side of the model's coder: it knows the symbol and tells
// whose interval is to be coded.
struct EncodingCoder {
  RangeEncoder& range;
  uint32_t symbol;

  bool begin(uint32_t scale) {
    range.divide(scale);
    return true;
  }
  // The binary context's interval is taken by shifting range rather than dividing it.
  bool binary_hit(uint32_t s, uint32_t) {
    range.shift(ppm::BINARY_SCALE_BITS);
    return s == symbol;
  }
  bool hits(uint32_t s, uint32_t) const { return s == symbol; }
  void consume(ppm::Interval interval) { range.consume(interval.lo, interval.hi); }
  void normalize() { range.normalize(); }
};

// Orders 1..16 map to 0..15 and 19, 22 ... to 16 on: 6 gives 5, 19 gives 16, 64 gives 15 + 48 / 3
// = 31.
uint8_t order_code(uint32_t order) { return uint8_t(order <= 16 ? order - 1 : 15 + (order - 16) / 3); }

}  // namespace

// Above 16, only 16 plus a multiple of 3 has a code in order_code.
bool valid_ppm_order(uint32_t order) {
  return order >= ppm::MIN_ORDER && order <= ppm::MAX_ORDER && (order <= 16 || (order - 16) % 3 == 0);
}

// min_element returns the first minimum, hence the lowest of equals; an empty block gives byte 0.
uint8_t rarest_byte(const uint8_t* data, size_t size) {
  size_t counts[256] = {};
  for (size_t i = 0; i < size; i++) counts[data[i]]++;
  return uint8_t(std::min_element(counts, counts + 256) - counts);
}

struct PpmEncoder::State {
  explicit State(const PpmSettings& s) : settings(s), head(size_t{1} << HASH_BITS, NO_POSITION) {}

  void code(uint32_t c) {
    EncodingCoder coder{*range, c};
    if (model.code_char(coder) < 0) {
      // The model codes every byte from any state; this is a bug, never data.
      std::fputs("zep: PPMd model lost its order-0 context\n", stderr);
      std::abort();
    }
  }

  // The escape character followed by one code through the model; a literal escape byte is sent as
  // the escape plus ESCAPE_LITERAL.
  void code_escape(uint32_t code) {
    this->code(escape);
    this->code(code);
  }

  // Keeps at most two windows; positions move down with the bytes.
  void make_room(size_t incoming) {
    // If the window holds W bytes, with 1.5W held and W incoming, 0.5W is dropped, so the history
    // reaches 2W after the insert.
    if (history.size() + incoming <= 2 * size_t{lz::WINDOW_SIZE}) return;
    size_t drop = history.size() > lz::WINDOW_SIZE ? history.size() - lz::WINDOW_SIZE : history.size();
    history.erase(history.begin(), history.begin() + ptrdiff_t(drop));
    for (uint32_t& p : head) p = shifted_position(p, uint32_t(drop));
    // start is clamped at 0 when the dropped bytes include the start of the current stream.
    start = start > drop ? start - uint32_t(drop) : 0;
  }

  // Appends data in pieces of one window at most and hands each piece's
  // history positions to take: a match never reaches past what is appended.
  template <class Take>
  void append(const uint8_t* data, size_t size, Take take) {
    // Each piece is at most one window long, so make_room always leaves room for it.
    while (size > 0) {
      size_t piece = std::min(size, size_t{lz::WINDOW_SIZE});
      make_room(piece);
      history.insert(history.end(), data, data + piece);
      uint32_t end = uint32_t(history.size());
      take(end - uint32_t(piece), end);
      data += piece;
      size -= piece;
    }
  }

  void index(uint32_t pos, uint32_t end) {
    // Only positions with 8 bytes before end are indexed, so the last seven positions of each
    // piece are never entered.
    if (pos + HASHED_BYTES <= end) head[hash8(history.data() + pos)] = pos;
  }

  // Codes history bytes [pos, end).
  void encode(uint32_t pos, uint32_t end) {
    const uint8_t* h = history.data();
    while (pos < end) {
      uint32_t taken = 0;
      // A run repeats the previous byte (distance 1), which must lie in the current stream; it is
      // capped at MAX_RUN_LENGTH so run - RUN_MIN_LENGTH fits one code of at most 255.
      if (settings.min_run && pos > start) {
        uint32_t run = match_length(h + pos, h + pos - 1, 0, std::min(MAX_RUN_LENGTH, end - pos));
        if (run >= std::max(settings.min_run, ppm::RUN_MIN_LENGTH)) {
          code_escape(ppm::ESCAPE_RUN);
          code(run - ppm::RUN_MIN_LENGTH);
          taken = run;
        }
      }
      if (!taken && settings.min_match && pos + HASHED_BYTES <= end) {
        // Only the newest position with the same hash is tried; distance is used only once the
        // checks below have passed.
        uint32_t candidate = head[hash8(h + pos)];
        uint32_t distance = pos - candidate;
        // candidate >= start keeps the match inside the current stream.
        if (candidate != NO_POSITION && candidate >= start && distance >= ppm::MATCH_MIN_DISTANCE &&
            distance <= MAX_MATCH_DISTANCE) {
          uint32_t length = match_length(h + pos, h + candidate, 0, std::min(MAX_MATCH_LENGTH, end - pos));
          if (length >= std::max(settings.min_match, ppm::MATCH_MIN_LENGTH)) {
            // The distance goes as three bytes, high byte first, then the length less
            // MATCH_MIN_LENGTH.
            uint32_t value = distance - ppm::MATCH_MIN_DISTANCE;
            code_escape(ppm::ESCAPE_MATCH);
            code(value >> 16);
            code((value >> 8) & 0xFF);
            code(value & 0xFF);
            code(length - ppm::MATCH_MIN_LENGTH);
            taken = length;
          }
        }
      }
      if (taken) {
        // Positions covered by a run or match are indexed too, so later matches can refer into
        // them.
        for (uint32_t i = 0; i < taken; i++) index(pos + i, end);
        pos += taken;
        continue;
      }
      uint8_t c = h[pos];
      if (c == escape) {
        code_escape(ppm::ESCAPE_LITERAL);
      } else {
        code(c);
      }
      index(pos, end);
      pos++;
    }
  }

  PpmSettings settings;
  ppm::Model model;
  std::unique_ptr<RangeEncoder> range;  // between begin_block and end_block
  uint8_t escape = 0;
  std::vector<uint8_t> history;  // what the decoder's window holds, oldest first
  uint32_t start = 0;            // the first history byte matches may reach
  std::vector<uint32_t> head;    // newest position per hash of HASHED_BYTES
};

PpmEncoder::PpmEncoder(const PpmSettings& settings) : state_(new State(settings)) {}

PpmEncoder::~PpmEncoder() = default;

const PpmSettings& PpmEncoder::settings() const { return state_->settings; }

// The header is the flags byte, the memory size less 1 (so 1..256 fits a byte) only when the model
// starts afresh, and then the escape byte; range coding follows them.
void PpmEncoder::begin_block(std::vector<uint8_t>& out, bool fresh_model, uint8_t escape, uint32_t memory_mb) {
  State& s = *state_;
  if (!memory_mb) memory_mb = s.settings.memory_mb;
  // A model that was never started is always started afresh.
  fresh_model = fresh_model || !s.model.ready();
  uint8_t flags = ppm::FLAG_PPM | ppm::FLAG_ESCAPE;
  if (fresh_model) flags |= ppm::FLAG_RESET | order_code(s.settings.order);
  out.push_back(flags);
  if (fresh_model) out.push_back(uint8_t(memory_mb - 1));
  out.push_back(escape);
  s.escape = escape;
  s.range.reset(new RangeEncoder(out));
  // Failure to allocate the model goes to report_out_of_memory.
  if (fresh_model && !s.model.start(s.settings.order, memory_mb)) report_out_of_memory();
}

void PpmEncoder::encode(const uint8_t* data, size_t size) {
  state_->append(data, size, [this](uint32_t pos, uint32_t end) { state_->encode(pos, end); });
}

// flush writes the four bytes the decoder reads ahead; range is dropped, so the next block needs
// begin_block.
void PpmEncoder::end_block(bool end_of_file) {
  State& s = *state_;
  s.code_escape(end_of_file ? ppm::ESCAPE_END_OF_FILE : ppm::ESCAPE_NEW_BLOCK);
  s.range->flush();
  s.range.reset();
}

// Indexes the bytes as match targets but codes nothing.
void PpmEncoder::add_history(const uint8_t* data, size_t size) {
  state_->append(data, size, [this](uint32_t pos, uint32_t end) {
    for (; pos < end; pos++) state_->index(pos, end);
  });
}

void PpmEncoder::forget_history() {
  State& s = *state_;
  // The bytes stay in history, but runs and matches may no longer reach below this point.
  s.start = uint32_t(s.history.size());
}

uint32_t PpmEncoder::model_restarts() const { return state_->model.restarts(); }

}  // namespace pack
