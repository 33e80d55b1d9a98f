/*
 * Keeps the adaptive PPMd context model: symbol frequencies in contexts linked by suffix offsets,
 * updated after every coded symbol. Contexts, their state lists and a text of recent symbols all
 * live in the UnitAllocator heap and are named by offsets. A successor at or below text_ptr is a
 * text position, not a context. update_model adds the symbol to the higher-order contexts and
 * builds successor contexts, and rescale halves counts that grow too large. Any failed allocation
 * restarts the model from scratch.
 */
#include "unpack/ppm_model.h"

namespace ppm {

namespace {

constexpr u16 BIN_ESCAPE_INIT[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
constexpr u32 MAX_FREQ = 124;

void swap_states(State& a, State& b) {
  State t = a;
  a = b;
  b = t;
}

}  // namespace

Model::Model() { memset(mask_, 0, sizeof mask_); }

bool Model::start(u32 order, u32 mb) {
  if (!heap_.start_heap(mb)) {
    cur_ctx_ = nullptr;
    return false;
  }
  mask_stamp_ = 1;
  max_order_ = order;
  restarts_ = 0;
  restart_model();
  see_dummy_ = {0, 7, 0};
  return true;
}

void Model::restart_model() {
  memset(mask_, 0, sizeof mask_);
  heap_.init_heap();
  // For order 6, run_init_ is -7; for order 16, the cap of 12 gives -13.
  run_init_ = -i32(max_order_ < 12 ? max_order_ : 12) - 1;
  cur_ctx_ = top_ctx_ = ctx(heap_.alloc_context());
  cur_ctx_->suffix = 0;
  order_drop_ = max_order_;
  cur_ctx_->num_symbols = 256;
  cur_ctx_->total_freq = 257;
  // Lists hold two states per unit, as the (n + 1) / 2 unit counts elsewhere assume, so 256
  // symbols take 128 units.
  cur_ctx_->entries = heap_.alloc_units(128);
  found_ = states(cur_ctx_);
  for (u32 i = 0; i < 256; i++) found_[i] = {u8(i), 1, 0};
  run_ = run_init_;
  last_hit_ = 0;
  for (u32 i = 0; i < 128; i++) {
    for (u32 k = 0; k < 8; k++) {
      // Row i repeats the 8 initial values at columns k, k + 8, …, k + 56; a larger i divides by
      // more and brings the value closer to BINARY_SCALE.
      for (u32 j = 0; j < 64; j += 8) bin_prob_[i][k + j] = u16(BINARY_SCALE - BIN_ESCAPE_INIT[k] / (i + 2));
    }
  }
  for (u32 i = 0; i < 25; i++) {
    // Row i starts at (5i + 10) << 3, which is 80 for row 0 and 1040 for row 24.
    for (u32 k = 0; k < 16; k++) see_[i][k] = {u16((5 * i + 10) << 3), 3, 4};
  }
}

// A symbol found after escapes: the SEE context learns that it did not escape.
void Model::found_in_masked(State* s, SeeContext* see) {
  // Learning slows in steps: each time count runs out, sum doubles and the next period lasts 3 <<
  // shift calls, until shift reaches 7.
  if (see->shift < 7 && --see->count == 0) {
    see->sum = u16(see->sum * 2);
    see->count = u8(3 << see->shift);
    see->shift++;
  }
  found_ = s;
  s->freq += 4;
  cur_ctx_->total_freq += 4;
  if (s->freq > MAX_FREQ) rescale();
  // A new stamp leaves no symbol marked by the escapes just taken.
  mask_stamp_++;
  run_ = run_init_;
}

// Halves the frequencies of cur_ctx_ (found_ first), dropping symbols that
// fall to 0; the escape estimate halves with them.
void Model::rescale() {
  Context* c = cur_ctx_;
  u32 old_n = c->num_symbols;
  State* e = states(c);
  // Moves found_ to the front by adjacent swaps, so the other states keep their order.
  for (State* p = found_; p != e; p--) swap_states(p[0], p[-1]);
  e[0].freq += 4;
  c->total_freq += 4;
  // After the loop subtracts the other states, esc holds total_freq minus all frequencies.
  u32 esc = c->total_freq - e[0].freq;
  // When order_drop_ is non-zero, halving rounds up: 9 becomes 5 and 1 stays 1. Otherwise 9
  // becomes 4 and 1 becomes 0.
  u32 adder = order_drop_ != 0;
  e[0].freq = u8((e[0].freq + adder) >> 1);
  c->total_freq = e[0].freq;
  for (u32 i = 1; i < old_n; i++) {
    esc -= e[i].freq;
    e[i].freq = u8((e[i].freq + adder) >> 1);
    c->total_freq += e[i].freq;
    // Insertion keeps the frequencies falling, which the trailing-zero count below relies on.
    if (e[i].freq > e[i - 1].freq) {
      State t = e[i];
      u32 j = i;
      do {
        e[j] = e[j - 1];
      } while (--j > 0 && t.freq > e[j - 1].freq);
      e[j] = t;
    }
  }
  if (e[old_n - 1].freq == 0) {
    u32 zeros = 0;
    while (zeros < old_n - 1 && e[old_n - 1 - zeros].freq == 0) zeros++;
    esc += zeros;
    c->num_symbols = u16(old_n - zeros);
    // The last symbol moves into the context's single slot and the list is freed. Its frequency
    // halves, rounding up, at least once and again while esc stays above 1.
    if (c->num_symbols == 1) {
      State t = e[0];
      do {
        t.freq = u8(t.freq - (t.freq >> 1));
        esc >>= 1;
      } while (esc > 1);
      heap_.free_units(c->entries, (old_n + 1) / 2);
      c->single() = t;
      found_ = &c->single();
      return;
    }
  }
  esc -= esc >> 1;
  c->total_freq = u16(c->total_freq + esc);
  // With two states per unit, cutting 5 symbols to 3 takes the list from 3 units to 2.
  u32 old_units = (old_n + 1) / 2, new_units = (c->num_symbols + 1u) / 2;
  if (old_units != new_units) c->entries = heap_.shrink_units(c->entries, old_units, new_units);
  found_ = states(c);
}

Context* Model::create_successors(bool skip, State* p1) {
  Context* pc = cur_ctx_;
  u32 up = found_->successor;
  // One entry per order: the model is at most MAX_ORDER deep.
  State* stack[MAX_ORDER + 1];
  u32 depth = 0;
  // The stack gathers states from the current order down whose successor is still text position
  // up; each of them gets a new context. skip leaves found_ itself out.
  if (!skip) stack[depth++] = found_;
  if (skip || pc->suffix) {
    State* p;
    // p1 is the suffix context's state for the symbol, already found by update_model, so the first
    // search is skipped.
    if (p1) {
      p = p1;
      pc = ctx(pc->suffix);
    } else {
      p = nullptr;
    }
    for (;;) {
      if (!p) {
        pc = ctx(pc->suffix);
        if (pc->num_symbols != 1) {
          p = states(pc);
          for (u32 i = 1; p->symbol != found_->symbol; i++, p++) {
            if (i >= pc->num_symbols) return nullptr;
          }
        } else {
          p = &pc->single();
        }
      }
      // A state pointing elsewhere already has a real context, and the new chain hangs below it.
      if (p->successor != up) {
        pc = ctx(p->successor);
        break;
      }
      if (depth > MAX_ORDER) return nullptr;
      stack[depth++] = p;
      p = nullptr;
      if (!pc->suffix) break;
    }
  }
  if (depth == 0) return pc;

  u8 up_symbol = heap_.base()[up];
  u32 up_successor = up + 1;
  u32 up_freq;
  if (pc->num_symbols != 1) {
    // A context below text_ptr lies in the text area; null makes update_model restart.
    if (offset(pc) <= heap_.text_ptr) return nullptr;
    State* e = states(pc);
    for (u32 i = 1; e->symbol != up_symbol; i++, e++) {
      if (i >= pc->num_symbols) return nullptr;
    }
    // For example, cf 3 and s0 10 give up_freq 2, while cf 10 and s0 5 give 1 + 34 / 10 = 4.
    u32 cf = e->freq - 1u;
    u32 s0 = pc->total_freq - pc->num_symbols - cf;
    // s0 is never 0 in a sound model; the guard keeps a broken one from dividing by it.
    up_freq = 1 + (2 * cf <= s0 ? (5 * cf > s0 ? 1 : 0) : (2 * cf + 3 * s0 - 1) / (s0 ? 2 * s0 : 1));
  } else {
    up_freq = pc->single().freq;
  }
  // Pops the lowest order first. Each new context holds only the text's next symbol and points on
  // into the text at up + 1.
  do {
    State* q = stack[--depth];
    u32 c = heap_.alloc_context();
    if (!c) return nullptr;
    Context* child = ctx(c);
    child->num_symbols = 1;
    child->single() = {up_symbol, u8(up_freq), up_successor};
    child->suffix = offset(pc);
    q->successor = c;
    pc = child;
  } while (depth);
  return pc;
}

void Model::update_model() {
  State fs = *found_;
  State* p = nullptr;
  Context* pc;
  // A rare symbol, with frequency below 31, also gains in the shorter context: +2 capped below 115
  // in a list, moving ahead of a neighbour it reaches, or +1 up to 32 when single.
  if (fs.freq < MAX_FREQ / 4 && cur_ctx_->suffix) {
    pc = ctx(cur_ctx_->suffix);
    if (pc->num_symbols != 1) {
      p = states(pc);
      if (p->symbol != fs.symbol) {
        u32 i = 1;
        do {
          p++;
        } while (p->symbol != fs.symbol && ++i < pc->num_symbols);
        if (p[0].freq >= p[-1].freq) {
          swap_states(p[0], p[-1]);
          p--;
        }
      }
      if (p->freq < MAX_FREQ - 9) {
        p->freq += 2;
        pc->total_freq += 2;
      }
    } else {
      p = &pc->single();
      if (p->freq < 32) p->freq++;
    }
  }

  if (order_drop_ == 0) {
    top_ctx_ = cur_ctx_ = create_successors(true, p);
    if (!cur_ctx_) goto restart;
    found_->successor = offset(cur_ctx_);
    return;
  }
  {
    // successor is the text position after this symbol, given to new states while no context
    // exists yet.
    heap_.base()[heap_.text_ptr++] = fs.symbol;
    u32 successor = heap_.text_ptr;
    if (heap_.text_ptr >= heap_.units_floor) goto restart;
    if (fs.successor) {
      if (fs.successor <= heap_.text_ptr) {
        Context* created = create_successors(false, p);
        if (!created) goto restart;
        fs.successor = offset(created);
      }
      if (--order_drop_ == 0) {
        successor = fs.successor;
        if (top_ctx_ != cur_ctx_) heap_.text_ptr--;
      }
    } else {
      found_->successor = successor;
      fs.successor = offset(cur_ctx_);
    }

    u32 ns = cur_ctx_->num_symbols;
    u32 s0 = cur_ctx_->total_freq - ns - (fs.freq - 1u);
    for (pc = top_ctx_; pc != cur_ctx_; pc = ctx(pc->suffix)) {
      u32 m = pc->num_symbols;
      if (m != 1) {
        // An even count fills the list's last unit, so the list grows by one unit first.
        if ((m & 1) == 0) {
          u32 list = heap_.expand_units(pc->entries, m / 2);
          if (!list) goto restart;
          pc->entries = list;
        }
        // For example, with ns 10 and m 2, total_freq gains 1 + 2 when it is at most 16.
        pc->total_freq += (2 * m < ns) + 2 * ((4 * m <= ns) & (pc->total_freq <= 8 * m));
      } else {
        u32 list = heap_.alloc_units(1);
        if (!list) goto restart;
        State* first = reinterpret_cast<State*>(heap_.base() + list);
        *first = pc->single();
        pc->entries = list;
        // Turning into a list, the single state's frequency doubles when below 30 and otherwise
        // becomes 120.
        first->freq = first->freq < MAX_FREQ / 4 - 1 ? u8(first->freq * 2) : u8(MAX_FREQ - 4);
        pc->total_freq = u16(first->freq + new_escape_ + (ns > 3));
      }
      u32 cf = 2 * fs.freq * (pc->total_freq + 6u);
      u32 sf = s0 + pc->total_freq;
      // For example, fs.freq 1, total 10 and s0 20 give cf 32 and sf 30, so the new frequency is 2
      // and total_freq gains 3.
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf) + (cf >= 4 * sf);
        pc->total_freq += 3;
      } else {
        cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
        pc->total_freq = u16(pc->total_freq + cf);
      }
      states(pc)[m] = {fs.symbol, u8(cf), successor};
      pc->num_symbols = u16(m + 1);
    }
    top_ctx_ = cur_ctx_ = ctx(fs.successor);
    return;
  }
// Every failure ends here: the model starts over with the same order and heap, and restarts_
// counts it.
restart:
  restarts_++;
  restart_model();
  mask_stamp_ = 0;
}

}  // namespace ppm
