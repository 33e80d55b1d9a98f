#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lz_stream_inspector.h"
#include "pack/lz_encoder.h"
#include "pack/match_window.h"
#include "sample_code.h"
#include "support/decode_rig.h"
#include "support/random_bytes.h"

using Bytes = std::vector<uint8_t>;

namespace {

// Words drawn with a skewed distribution: compressible, with matches at all distances.
Bytes text(size_t size, uint32_t seed) {
  static const char* words[] = {"the ", "archive ", "window ", "of ",     "match ", "distance ", "table ", "and ",
                                "a ",   "Huffman ", "code\n",  "length ", "solid ", "file ",     "bits ",  "to "};
  std::mt19937 rng(seed);
  Bytes data;
  while (data.size() < size) {
    const char* w = words[std::min(rng() % 16, rng() % 16)];
    data.insert(data.end(), w, w + strlen(w));
  }
  data.resize(size);
  return data;
}

// Binary records that call for every match code: a random pool, then
// 32-byte records copying 24 bytes from 16-aligned places in the pool (so
// distances share their low bits), copies of the previous record with a
// counter changed (recent distances, the last match) and two-byte repeats at short distances.
Bytes records(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes pool = random_bytes(1 << 16, seed + 1);
  Bytes data = pool;
  while (data.size() < size) {
    size_t from = (rng() % (pool.size() / 16 - 2)) * 16;
    switch (rng() % 4) {
      case 0:
      case 1:
        data.insert(data.end(), pool.begin() + from, pool.begin() + from + 24);
        for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(rng()));
        break;
      case 2: {
        Bytes last(data.end() - 32, data.end());
        ++last[0];
        data.insert(data.end(), last.begin(), last.end());
        break;
      }
      default:
        for (int i = 0; i < 8; ++i) {
          size_t back = 3 + rng() % 200;
          uint8_t pair[2] = {data[data.size() - back], data[data.size() - back + 1]};
          data.insert(data.end(), pair, pair + 2);
          data.push_back(static_cast<uint8_t>(rng()));
          data.push_back(static_cast<uint8_t>(rng()));
        }
        break;
    }
  }
  data.resize(size);
  return data;
}

// Inputs for the best levels' binary-tree finder, whose trees keep positions
// sorted by their first `nice` bytes. `before` ends in "WXYZab" (a file or
// block end) and `after` goes on with "KQQQ...". Sorted by those six bytes
// alone, that position would take the place of "WXYZabMZZZ" and inherit its
// smaller side: "WXYZabKQQA", with "WXYZabMAAB" on its larger side, though
// "WXYZabMAAB" sorts above "WXYZabKQQQ". A later "WXYZabKQQB" would then meet
// bounds sharing nine bytes with it on both sides and be matched with
// "WXYZabMAAB" as if those nine bytes agreed, a match made long by the tail
// after both. `gap` zeros go before the cut.
struct CutTreeOrder {
  Bytes before;
  Bytes after;
};

CutTreeOrder cut_tree_order(size_t gap) {
  Bytes tail(150);
  std::mt19937 rng(30);
  for (uint8_t& b : tail) b = static_cast<uint8_t>('a' + rng() % 26);
  auto put = [](Bytes& out, const std::string& s, const Bytes& then = {}) {
    out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), then.begin(), then.end());
    out.insert(out.end(), 200, 0);
  };
  CutTreeOrder t;
  t.before.assign(200, 0);
  put(t.before, "WXYZabMAAB", tail);
  put(t.before, "WXYZabKQQAKQ");
  put(t.before, "WXYZabMZZZ");
  t.before.resize(t.before.size() + gap);
  t.before.insert(t.before.end(), {'W', 'X', 'Y', 'Z', 'a', 'b'});
  t.after.assign(50, 'Q');
  t.after.front() = 'K';
  t.after.insert(t.after.end(), 200, 0);
  put(t.after, "-WXYZabKQQB", tail);  // not reached by a match running over the zeros
  return t;
}

// Names the first differing byte rather than printing megabytes.
testing::AssertionResult same_bytes(const Bytes& decoded, const Bytes& expected) {
  size_t i = 0;
  while (i < decoded.size() && i < expected.size() && decoded[i] == expected[i]) ++i;
  if (i == decoded.size() && i == expected.size()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "decoded " << decoded.size() << " bytes of " << expected.size()
                                     << ", first difference at " << i;
}

// Encodes files in order with one encoder and decodes them in order with
// both the extractor's decoder and the inspector.
class RoundTrip {
 public:
  explicit RoundTrip(int level) : encoder_(level) {}

  size_t check(const Bytes& data, bool solid) {
    Bytes packed = encoder_.encode_file(data.data(), data.size(), solid);
    std::string decoded = decoder_.decode(packed, i64(data.size()), solid);
    EXPECT_TRUE(same_bytes(Bytes(decoded.begin(), decoded.end()), data)) << "extractor's decoder";
    Bytes inspected;
    EXPECT_TRUE(inspector_.decode_file(packed, solid, inspected)) << "malformed stream";
    EXPECT_TRUE(same_bytes(inspected, data)) << "inspector";
    return packed.size();
  }

  const LzStreamStats& stats() const { return inspector_.stats; }

 private:
  pack::LzEncoder encoder_;
  DecodeRig decoder_;
  LzStreamInspector inspector_;
};

class LzRoundTrip : public testing::TestWithParam<int> {};

}  // namespace

TEST_P(LzRoundTrip, SingleFilesComeBackUnchanged) {
  RoundTrip trip(GetParam());
  EXPECT_LE(trip.check({}, false), 16u);
  trip.check({'x'}, false);
  trip.check(random_bytes(100000, 1), false);
  trip.check(records(300000, 2), false);
  EXPECT_LT(trip.check(text(200000, 3), false), 200000 * 3 / 10);
  trip.check(code_like(600000, 9), false);
}

TEST_P(LzRoundTrip, ARepeatedByteRunsOnPastTheWindowEnd) {
  RoundTrip trip(GetParam());
  EXPECT_LT(trip.check(Bytes(lz::WINDOW_SIZE + 1, 'a'), false), 8000u);
}

TEST_P(LzRoundTrip, SolidFilesContinueFromEachOther) {
  RoundTrip trip(GetParam());
  Bytes words = text(50000, 4);
  trip.check(words, false);
  trip.check({}, true);
  trip.check({'y'}, true);
  // The same text again costs little: matches reach into the first file.
  EXPECT_LT(trip.check(words, true), words.size() / 50);
  trip.check(random_bytes(30000, 5), true);
  trip.check(records(100000, 6), true);
  trip.check(text(50000, 7), false);
  trip.check({}, true);
  trip.check(Bytes(70000, 0), true);
  trip.check(text(80000, 8), true);
  trip.check({}, false);
  trip.check(words, true);
}

INSTANTIATE_TEST_SUITE_P(Levels, LzRoundTrip, testing::Range(pack::LZ_LEVEL_FASTEST, pack::LZ_LEVEL_BEST + 1));

TEST_P(LzRoundTrip, UsesEveryMatchCodeWhereItPays) {
  RoundTrip trip(GetParam());
  trip.check(records(400000, 9), false);
  const LzStreamStats& s = trip.stats();
  auto used = [&](int from, int to) {
    uint64_t n = 0;
    for (int sym = from; sym <= to; ++sym) n += s.main_symbols[sym];
    return n;
  };
  EXPECT_GT(used(0, 255), 0u) << "literals";
  EXPECT_GT(used(258, 258), 0u) << "the last match";
  EXPECT_GT(used(259, 262), 0u) << "recent distances";
  EXPECT_GT(used(263, 270), 0u) << "short matches";
  EXPECT_GT(used(271, 298), 0u) << "new matches";
  EXPECT_GT(s.low_dist_symbols[16], 0u) << "the low-distance repeat";
}

TEST_P(LzRoundTrip, StartsNewTablesWhereTheDataChanges) {
  RoundTrip trip(GetParam());
  Bytes data = text(150000, 10);
  Bytes binary = records(150000, 11);
  data.insert(data.end(), binary.begin(), binary.end());
  trip.check(data, false);
  EXPECT_GE(trip.stats().table_sets, 2);
}

TEST_P(LzRoundTrip, EndsSolidFilesWithTheTableFormTheNextOneLikelyNeeds) {
  // Texts and random bytes need different tables.
  RoundTrip trip(GetParam());
  trip.check(text(3000, 12), false);
  for (uint32_t seed = 13; seed < 16; ++seed) trip.check(text(3000, seed), true);
  for (uint32_t seed = 16; seed < 19; ++seed) trip.check(random_bytes(3000, seed), true);
  const LzStreamStats& s = trip.stats();
  EXPECT_GT(s.keep_tables_ends, 0);
  EXPECT_GT(s.new_tables_ends, 0);
  EXPECT_EQ(s.keep_tables_ends + s.new_tables_ends, 7);
}

TEST(LzLongDistances, MatchesReachNearlyAWindowBackAcrossBufferSlides) {
  // Random bytes repeated at just under the window's distance, long enough
  // for the encoder's buffer to slide and the decoder's window to wrap.
  Bytes block = random_bytes(lz::WINDOW_SIZE - 65536, 20);
  Bytes data = block;
  data.insert(data.end(), block.begin(), block.end());
  data.insert(data.end(), block.begin(), block.begin() + (1 << 20));
  for (int level : {3, pack::LZ_LEVEL_BEST}) {
    RoundTrip trip(level);
    EXPECT_LT(trip.check(data, false), block.size() + 20000) << "level " << level;
  }
}

TEST(LzTreeOrder, APositionCutShortAtAFileEndLeavesTheTreeInOrder) {
  CutTreeOrder t = cut_tree_order(0);
  for (int level = pack::LZ_LEVEL_FASTEST; level <= pack::LZ_LEVEL_BEST; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    RoundTrip trip(level);
    trip.check(t.before, false);
    trip.check(t.after, true);
  }
}

TEST(LzTreeOrder, APositionCutShortAtABlockEndLeavesTheTreeInOrder) {
  // The cut falls on the end of the first block the parser takes.
  CutTreeOrder t = cut_tree_order(0);
  t = cut_tree_order(pack::MAX_BLOCK - t.before.size());
  Bytes data = t.before;
  data.insert(data.end(), t.after.begin(), t.after.end());
  for (int level = pack::LZ_LEVEL_FASTEST; level <= pack::LZ_LEVEL_BEST; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    RoundTrip trip(level);
    trip.check(data, false);
  }
}

namespace {

// Gives its bytes in pieces of ever-changing, mostly odd sizes, as a pipe or
// a network disk might.
class ChoppySource : public pack::ByteSource {
 public:
  explicit ChoppySource(const Bytes& data) : data_(data) {}
  size_t read(uint8_t* out, size_t count) override {
    static const size_t PIECES[] = {1, 7, 4093, 65537, 3, 1 << 20, 511, 2};
    size_t n = std::min({count, PIECES[turn_++ % 8], data_.size() - at_});
    if (n) memcpy(out, data_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool rewind() override {
    at_ = 0;
    return true;
  }
  size_t position() const { return at_; }

 private:
  const Bytes& data_;
  size_t at_ = 0;
  size_t turn_ = 0;
};

// Keeps what the encoder hands over and how far the source was read when
// the first bytes came.
class WatchingSink : public pack::ByteSink {
 public:
  explicit WatchingSink(const ChoppySource& source) : source_(source) {}
  void write(const uint8_t* data, size_t count) override {
    if (bytes.empty()) read_at_first_output = source_.position();
    bytes.insert(bytes.end(), data, data + count);
  }
  Bytes bytes;
  size_t read_at_first_output = 0;

 private:
  const ChoppySource& source_;
};

// Files streamed in pieces through one encoder come out as the whole buffers
// do through another, and decode; output flows long before a large input ends.
void check_streaming(int level, const std::vector<std::pair<Bytes, bool>>& files) {
  SCOPED_TRACE(testing::Message() << "level " << level);
  pack::LzEncoder whole(level), streamed(level);
  DecodeRig decoder;
  for (const auto& [data, solid] : files) {
    Bytes expected = whole.encode_file(data.data(), data.size(), solid);
    ChoppySource source(data);
    WatchingSink sink(source);
    streamed.encode_file(source, sink, solid);
    EXPECT_TRUE(same_bytes(sink.bytes, expected)) << data.size() << " bytes, solid " << solid;
    if (data.size() > 2 * pack::MAX_BLOCK) {
      EXPECT_LE(sink.read_at_first_output, 2 * pack::MAX_BLOCK);
    }
    std::string decoded = decoder.decode(sink.bytes, i64(data.size()), solid);
    EXPECT_TRUE(same_bytes(Bytes(decoded.begin(), decoded.end()), data));
  }
}

}  // namespace

TEST(LzStreaming, PiecesOfAFileLargerThanTheWindowGiveTheBytesOfTheWholeBuffer) {
  // Two windows and more of mixed data: the buffer slides while the file streams.
  Bytes large = text(3 << 20, 40);
  for (const Bytes& part : {random_bytes(1 << 20, 41), code_like(2 << 20, 42), records(3 << 20, 43)})
    large.insert(large.end(), part.begin(), part.end());
  Bytes small = text(100000, 44);
  for (int level : {pack::LZ_LEVEL_FASTEST, pack::LZ_LEVEL_NORMAL})
    check_streaming(level, {{large, false}, {small, true}, {{}, true}, {small, false}});
  // The optimal parser, over a block boundary.
  Bytes mixed = records(pack::MAX_BLOCK + 300000, 45);
  check_streaming(pack::LZ_LEVEL_BEST, {{mixed, false}, {small, true}});
}

TEST(LzThreads, TheBytesDoNotDependOnTheThreadCount) {
  // Several blocks of mixed data in one file, then a solid one after it.
  Bytes large = text(400000, 50);
  for (const Bytes& part : {records(400000, 51), code_like(500000, 52)})
    large.insert(large.end(), part.begin(), part.end());
  Bytes next = text(150000, 53);
  for (int level : {4, pack::LZ_LEVEL_BEST}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    pack::LzEncoder single(level, true, 1);
    Bytes expected_large = single.encode_file(large.data(), large.size(), false);
    Bytes expected_next = single.encode_file(next.data(), next.size(), true);
    for (int threads : {2, 3}) {
      pack::LzEncoder several(level, true, threads);
      EXPECT_TRUE(same_bytes(several.encode_file(large.data(), large.size(), false), expected_large)) << threads;
      EXPECT_TRUE(same_bytes(several.encode_file(next.data(), next.size(), true), expected_next)) << threads;
    }
    DecodeRig decoder;
    std::string decoded = decoder.decode(expected_large, i64(large.size()), false);
    EXPECT_TRUE(same_bytes(Bytes(decoded.begin(), decoded.end()), large));
    decoded = decoder.decode(expected_next, i64(next.size()), true);
    EXPECT_TRUE(same_bytes(Bytes(decoded.begin(), decoded.end()), next));
  }
}
