#include "pack/lz_encoder.h"

#include <algorithm>

#include "pack/block_coder.h"
#include "pack/block_splitter.h"
#include "pack/filter_records.h"
#include "pack/filter_stage.h"
#include "pack/lazy_parser.h"
#include "pack/match_window.h"
#include "pack/optimal_parser.h"
#include "pack/stream_writer.h"

namespace pack {

namespace {

struct LevelConfig {
  LazyParams lazy;        // levels without an optimal parse
  OptimalParams optimal;  // used when passes > 0
  int passes;             // optimal parses per block, each priced by the one before
};

// Lazy: hash bits, chain depth, nice length, later starts tried.
// Optimal: tree depth, nice length.
const LevelConfig LEVELS[5] = {
    // 1: greedy
    {{16, 4, 32, 0}, {}, 0},
    // 2, 3: lazy
    {{17, 8, 48, 1}, {}, 0},
    {{18, 16, 128, 1}, {}, 0},
    // 4, 5: optimal
    {{}, {24, 96}, 2},
    {{}, {64, 192}, 4},
};

}  // namespace

struct LzEncoder::State {
  State(const LevelConfig& level, bool use_filters, int threads) : config(level), filters(use_filters) {
    if (config.passes > 0) {
      optimal.reset(new OptimalParser(config.optimal, threads));
    } else {
      lazy.reset(new LazyParser(config.lazy));
    }
  }

  // Parses window bytes [pos, end) into items.
  void parse_block(uint32_t pos, uint32_t end) {
    items.clear();
    const CodeSet* codes = writer.current_codes();
    PriceModel prices = codes ? PriceModel::from_codes(*codes) : PriceModel::initial(window.data() + pos, end - pos);
    if (lazy) {
      lazy->parse(window, pos, end, prices, reps, items);
      return;
    }
    optimal->find_matches(window, pos, end);
    std::vector<PriceRegion> regions{{pos, prices}};
    for (int pass = 1;; ++pass) {
      RepState state = reps;
      items.clear();
      optimal->parse(window, regions, state, items);
      if (pass == config.passes) {
        reps = state;
        return;
      }
      regions = price_regions(pos);
    }
  }

  // Prices for the next parse: the codes each table block of the present
  // items would get.
  std::vector<PriceRegion> price_regions(uint32_t pos) {
    std::vector<PriceRegion> regions;
    std::vector<uint8_t> low_codes(items.size());
    size_t begin = 0;
    for (size_t end : splitter.split(items.data(), items.size())) {
      uint32_t low = 0;
      SymbolCounts counts = count_block(items.data() + begin, end - begin, low, low_codes.data() + begin);
      regions.push_back({pos, PriceModel::from_codes(CodeSet::from_counts(counts))});
      for (; begin < end; ++begin) pos += items[begin].length;
    }
    return regions;
  }

  // Puts a record before the item that covers each filtered block's start
  // in window bytes [pos, end); stream_at is the stream offset of pos.
  void insert_records(std::deque<FilteredBlock>& blocks, uint32_t pos, uint32_t end, uint64_t stream_at) {
    if (blocks.empty() || blocks.front().stream_offset >= stream_at + (end - pos)) return;
    std::vector<LzItem> with_records;
    with_records.reserve(items.size() + 64);
    uint32_t at = pos;
    for (const LzItem& item : items) {
      while (!blocks.empty() && blocks.front().stream_offset - stream_at < uint64_t(at - pos) + item.length) {
        uint32_t start = pos + uint32_t(blocks.front().stream_offset - stream_at);
        records.append(with_records, blocks.front(), start - at);
        blocks.pop_front();
      }
      with_records.push_back(item);
      at += item.length;
    }
    items.swap(with_records);
  }

  // A new table set never comes between a record's bytes.
  void write_items() {
    size_t begin = 0;
    for (size_t end : splitter.split(items.data(), items.size())) {
      while (end < items.size() && items[end].kind == ItemKind::FILTER_BYTE) ++end;
      if (end <= begin) continue;
      writer.write_block(items.data() + begin, end - begin);
      begin = end;
    }
  }

  // Passes the whole bytes written so far on; the bit writer keeps the rest.
  void hand_over(ByteSink& sink) {
    if (!packed.empty()) sink.write(packed.data(), packed.size());
    packed.clear();
  }

  void slide() {
    window.slide();
    if (lazy) lazy->shift(lz::WINDOW_SIZE);
    if (optimal) optimal->shift(lz::WINDOW_SIZE);
  }

  LevelConfig config;
  bool filters;
  FilterRecordWriter records;
  std::unique_ptr<LzEncoder> trial;  // judges filters, for every file of this encoder
  MatchWindow window;
  std::unique_ptr<LazyParser> lazy;
  std::unique_ptr<OptimalParser> optimal;
  BlockSplitter splitter;
  StreamWriter writer;
  RepState reps;
  std::vector<LzItem> items;
  std::vector<uint8_t> packed;  // the present file's output not yet handed over
};

LzEncoder::LzEncoder(int level, bool filters, int threads)
    : state_(new State(LEVELS[std::clamp(level, LZ_LEVEL_FASTEST, LZ_LEVEL_BEST) - 1], filters, threads)) {}

LzEncoder::~LzEncoder() = default;

void LzEncoder::encode_file(ByteSource& source, ByteSink& sink, bool solid) {
  State& s = *state_;
  if (!solid) {
    s.writer.reset();
    s.reps = RepState{};
    s.window.restart();
    s.records.reset();
  }
  std::unique_ptr<FilterStage> stage;
  if (s.filters) stage = std::make_unique<FilterStage>(source, s.trial);
  ByteSource& input = stage ? static_cast<ByteSource&>(*stage) : source;
  s.packed.clear();
  s.writer.begin_file(s.packed);
  // The window may hold a few bytes of this file beyond pos, read ahead for hashing.
  uint32_t pos = s.window.end();
  uint64_t stream_at = 0;  // this file's bytes before pos
  for (;;) {
    if (s.window.needs_slide(pos)) {
      s.slide();
      pos -= lz::WINDOW_SIZE;
    }
    // A block is whole once the bytes its last positions hash are in too, or the file ends.
    uint32_t held = s.window.end() - pos;
    if (held < MAX_BLOCK + HASH_LOOKAHEAD) s.window.append(input, MAX_BLOCK + HASH_LOOKAHEAD - held);
    uint32_t block = std::min(MAX_BLOCK, s.window.end() - pos);
    if (block == 0) break;
    s.parse_block(pos, pos + block);
    if (stage) s.insert_records(stage->blocks, pos, pos + block, stream_at);
    s.write_items();
    s.hand_over(sink);
    pos += block;
    stream_at += block;
  }
  s.writer.end_file();
  s.hand_over(sink);
}

void LzEncoder::yield_to_other_block(std::vector<uint8_t>& out) {
  state_->writer.yield_to_other_block(out);
  state_->window.restart();
}

std::vector<uint8_t> LzEncoder::encode_file(const uint8_t* data, size_t size, bool solid) {
  return encode_in_memory(*this, data, size, solid);
}

}  // namespace pack
