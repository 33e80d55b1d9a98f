// The PPMd text model (variant H with secondary escape estimation): contexts
// of up to max_order preceding bytes, each with its symbols' frequencies, in
// the heap of the unit allocator. The decoder and our encoder both drive it
// through code_char, which differs between them only in its Coder: the
// decoder's finds the symbol a count falls on, the encoder's the count of a
// given symbol. Everything that changes the model is shared.
#pragma once

#include <string.h>

#include "platform/base.h"
#include "unpack/ppm_allocator.h"

namespace ppm {

constexpr u32 MIN_ORDER = 2;
constexpr u32 MAX_ORDER = 64;
constexpr u32 MAX_MEMORY_MB = 256;
// One-symbol contexts code against this total.
constexpr u32 BINARY_SCALE_BITS = 14;
constexpr u32 BINARY_SCALE = 1u << BINARY_SCALE_BITS;

// The heap's units change type as they are reused (a context, a symbol
// list, a free block): may_alias tells the compiler.
#pragma pack(push, 1)
struct __attribute__((may_alias)) State {
  u8 symbol;
  u8 freq;
  u32 successor;  // a context, a place in the text area, or 0
};
struct __attribute__((may_alias)) Context {
  u16 num_symbols;
  u16 total_freq;  // with entries: only when num_symbols >= 2
  u32 entries;
  u32 suffix;  // the context one order lower; 0 for order 0
  // A one-symbol context keeps its symbol where total_freq and entries lie.
  State& single() { return *reinterpret_cast<State*>(&total_freq); }
};
struct SeeContext {
  u16 sum;
  u8 shift;
  u8 count;
};
#pragma pack(pop)
static_assert(sizeof(State) == 6 && sizeof(Context) == UNIT_SIZE, "heap layout");

// Context statistics by count and symbol.
struct ModelTables {
  u8 see_row_of_count[256];  // SEE row by unmasked symbols - 1: 0, 1, 2, then v written v - 2 times
  u8 bin_col_of_count[256];  // binary column by the suffix's symbols - 1
  u8 hi_flag_of_symbol[256];
  constexpr ModelTables() : see_row_of_count(), bin_col_of_count(), hi_flag_of_symbol() {
    for (u32 i = 0; i < 3; i++) see_row_of_count[i] = u8(i);
    for (u32 i = 3, value = 3, left = 1; i < 256; i++) {
      see_row_of_count[i] = u8(value);
      if (--left == 0) left = ++value - 2;
    }
    for (u32 i = 0; i < 256; i++) {
      bin_col_of_count[i] = u8(i == 0 ? 0 : i == 1 ? 2 : i <= 10 ? 4 : 6);
      hi_flag_of_symbol[i] = u8(i < 64 ? 0 : 8);
    }
  }
};
constexpr ModelTables TABLES;
static_assert(TABLES.see_row_of_count[255] == 24 && TABLES.see_row_of_count[5] == 4, "SEE rows");
constexpr u8 ESCAPE_EXPANSION[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// The interval of the symbol (or escape) just coded, in units of scale.
struct Interval {
  u32 lo, hi;
};

class Model {
 public:
  Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Starts afresh with a heap of mb megabytes (1-256) and the given order
  // (2-64). False when the heap cannot be had.
  bool start(u32 order, u32 mb);
  void stop() {
    heap_.stop_heap();
    cur_ctx_ = nullptr;
  }
  bool has_heap() const { return heap_.has_heap(); }
  // A model that can code: its present context exists.
  bool ready() const { return cur_ctx_ != nullptr; }
  // Restarts because the heap ran out, since start.
  u32 restarts() const { return restarts_; }

  // Codes one character through coder (see below) and updates the model.
  // Returns the character, or -1 when the coder finds the data inconsistent
  // or the model's structures are not where they should be.
  template <class Coder>
  int code_char(Coder& coder);

 private:
  template <class Coder>
  bool code_single(Coder& coder, Interval& interval);
  template <class Coder>
  bool code_first(Coder& coder, Interval& interval);
  template <class Coder>
  bool code_masked(Coder& coder, Interval& interval);

  void restart_model();
  void update_model();
  Context* create_successors(bool skip, State* p1);
  void rescale();
  void found_in_masked(State* s, SeeContext* see);
  void clear_mask() {
    mask_stamp_ = 1;
    memset(mask_, 0, sizeof mask_);
  }

  Context* ctx(u32 offset) const { return reinterpret_cast<Context*>(heap_.base() + offset); }
  State* states(const Context* c) const { return reinterpret_cast<State*>(heap_.base() + c->entries); }
  u32 offset(const void* p) const { return u32(static_cast<const u8*>(p) - heap_.base()); }
  // Contexts and lists lie in the unit area, above the text.
  bool valid(u32 offset) const { return offset > heap_.text_ptr && offset <= heap_.heap_end; }

  UnitAllocator heap_;
  Context* cur_ctx_ = nullptr;
  Context* top_ctx_ = nullptr;
  State* found_ = nullptr;
  u32 masked_count_ = 0;
  u32 new_escape_ = 0;
  u32 order_drop_ = 0;
  u32 max_order_ = 0;
  i32 run_ = 0, run_init_ = 0;
  u8 mask_stamp_ = 1;
  u32 last_hit_ = 0;
  u32 hi_flag_ = 0;
  u8 mask_[256];
  u16 bin_prob_[128][64];
  SeeContext see_[25][16];
  SeeContext see_dummy_;
  u32 restarts_ = 0;
};

// A Coder provides, for the decoder or the encoder:
//   bool begin(u32 scale)                 a count among scale; false if out of range
//   bool binary_hit(u32 symbol, u32 p)    a one-symbol context: is it symbol (p of 2^14)?
//   bool hits(u32 symbol, u32 cum)        is it symbol, whose interval ends at cum?
//   void consume(Interval)                codes the interval chosen
//   void normalize()
// An encoder's begin and hits look at the symbol it codes; a decoder's at
// the count it reads.

template <class Coder>
int Model::code_char(Coder& coder) {
  if (!cur_ctx_ || !valid(offset(cur_ctx_))) return -1;
  Interval interval;
  if (cur_ctx_->num_symbols != 1) {
    if (!valid(cur_ctx_->entries) || !code_first(coder, interval)) return -1;
  } else {
    code_single(coder, interval);
  }
  coder.consume(interval);
  while (!found_) {
    coder.normalize();
    do {
      order_drop_++;
      u32 suffix = cur_ctx_->suffix;
      if (!valid(suffix)) return -1;
      cur_ctx_ = ctx(suffix);
    } while (cur_ctx_->num_symbols == masked_count_);
    if (!code_masked(coder, interval)) return -1;
    coder.consume(interval);
  }
  int c = found_->symbol;
  if (order_drop_ == 0 && found_->successor > heap_.text_ptr) {
    cur_ctx_ = top_ctx_ = ctx(found_->successor);
  } else {
    update_model();
    if (mask_stamp_ == 0) clear_mask();
  }
  coder.normalize();
  return c;
}

template <class Coder>
bool Model::code_single(Coder& coder, Interval& interval) {
  State& s = cur_ctx_->single();
  hi_flag_ = TABLES.hi_flag_of_symbol[found_->symbol];
  // The masks keep a damaged model's indexes inside the table.
  u32 suffix_col = TABLES.bin_col_of_count[(ctx(cur_ctx_->suffix)->num_symbols - 1) & 0xFF];
  u16& p = bin_prob_[(s.freq - 1) & 127]
                    [last_hit_ + suffix_col + hi_flag_ + 2 * TABLES.hi_flag_of_symbol[s.symbol] + (run_ < 0 ? 32 : 0)];
  u32 prob = p;
  if (coder.binary_hit(s.symbol, prob)) {
    found_ = &s;
    if (s.freq < 128) s.freq++;
    interval = {0, prob};
    p = u16(prob + 128 - ((prob + 32) >> 7));
    last_hit_ = 1;
    run_++;
  } else {
    interval = {prob, BINARY_SCALE};
    p = u16(prob - ((prob + 32) >> 7));
    new_escape_ = ESCAPE_EXPANSION[p >> 10];
    masked_count_ = 1;
    mask_[s.symbol] = mask_stamp_;
    last_hit_ = 0;
    found_ = nullptr;
  }
  return true;
}

template <class Coder>
bool Model::code_first(Coder& coder, Interval& interval) {
  Context* c = cur_ctx_;
  u32 scale = c->total_freq;
  if (!coder.begin(scale)) return false;
  State* e = states(c);
  u32 h = e[0].freq;
  if (coder.hits(e[0].symbol, h)) {
    interval = {0, h};
    last_hit_ = 2 * h > scale;
    run_ += last_hit_;
    found_ = e;
    e[0].freq = u8(h + 4);
    c->total_freq += 4;
    if (h + 4 > 124) rescale();
    return true;
  }
  if (!found_) return false;
  last_hit_ = 0;
  u32 n = c->num_symbols;
  for (u32 i = 1; i < n; i++) {
    h += e[i].freq;
    if (coder.hits(e[i].symbol, h)) {
      interval = {h - e[i].freq, h};
      found_ = &e[i];
      e[i].freq += 4;
      c->total_freq += 4;
      if (e[i].freq > e[i - 1].freq) {
        State t = e[i];
        e[i] = e[i - 1];
        e[i - 1] = t;
        found_ = &e[i - 1];
        if (found_->freq > 124) rescale();
      }
      return true;
    }
  }
  hi_flag_ = TABLES.hi_flag_of_symbol[found_->symbol];
  interval = {h, scale};
  for (u32 i = 0; i < n; i++) mask_[e[i].symbol] = mask_stamp_;
  masked_count_ = n;
  found_ = nullptr;
  return true;
}

template <class Coder>
bool Model::code_masked(Coder& coder, Interval& interval) {
  Context* c = cur_ctx_;
  u32 n = c->num_symbols;
  if (n < 2 || !valid(c->entries)) return false;
  u32 d = n - masked_count_;
  if (d == 0 || d > n) return false;
  SeeContext* see;
  u32 scale;
  if (n != 256) {
    see = &see_[TABLES.see_row_of_count[d - 1]][(i32(d) < i32(ctx(c->suffix)->num_symbols) - i32(n) ? 1 : 0) +
                                                (c->total_freq < 11 * n ? 2 : 0) + (masked_count_ > d ? 4 : 0) +
                                                hi_flag_];
    scale = see->sum >> see->shift;
    see->sum = u16(see->sum - scale);
    if (scale == 0) scale = 1;
  } else {
    see = &see_dummy_;
    scale = 1;
  }
  State* collected[256];
  State* e = states(c);
  u32 h = 0, k = 0;
  for (u32 i = 0; i < n && k < d; i++) {
    if (mask_[e[i].symbol] == mask_stamp_) continue;
    h += e[i].freq;
    collected[k++] = &e[i];
  }
  scale += h;
  if (!coder.begin(scale)) return false;
  u32 sum = 0;
  for (u32 i = 0; i < k; i++) {
    sum += collected[i]->freq;
    if (coder.hits(collected[i]->symbol, sum)) {
      interval = {sum - collected[i]->freq, sum};
      found_in_masked(collected[i], see);
      return true;
    }
  }
  interval = {h, scale};
  for (u32 i = 0; i < k; i++) mask_[collected[i]->symbol] = mask_stamp_;
  see->sum = u16(see->sum + scale);
  masked_count_ = n;
  return true;
}

}  // namespace ppm
