// Filter records in the LZ stream: framing, block placement, the queue and
// the window flush that runs them.
#include <gtest/gtest.h>

#include "lz_script.h"
#include "support/decode_rig.h"
#include "unpack/filter_queue.h"
#include "vm_assembler.h"

using namespace lz;
using namespace vm;

namespace {

// Adds 1 to the byte at offset in the block.
std::vector<u8> increment_at(u32 offset) { return VmAssembler().op(ADD, true, Abs(offset), Imm(1)).code(); }

RecordSpec new_filter(int number, u32 start, int length, std::vector<u8> code) {
  RecordSpec r;
  r.filter_number = number;
  r.block_start = start;
  r.block_length = length;
  r.code = std::move(code);
  return r;
}

TEST(FilterRecord, RecordFiltersItsBlockWithTheFilePosition) {
  Script s;
  s.literals("abc");
  put_filter_record(s.w, new_filter(-1, 0, 3, increment_at(0)));
  s.literals("def");
  // The file position arrives in R6 and the record's data after the fixed fields.
  RecordSpec r =
      new_filter(2, 1, 2, VmAssembler().op(MOV, true, Abs(0), R(6)).op(MOV, true, Abs(1), Abs(0x3C040)).code());
  r.data = {'!'};
  put_filter_record(s.w, r);
  s.literals("ghi");
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), "abceefg\x07!");
}

// Body lengths 1-6 in the first byte, 7-262 as a byte plus 7, longer ones
// as 16 bits. A body of 8 bytes is 7 plus a byte of 1, not a 16-bit length.
TEST(FilterRecord, BodyLengthFramings) {
  for (u32 size : {8u, 9u, 262u, 263u, 300u, 4000u}) {
    RecordSpec r = new_filter(-1, 0, 2, VmAssembler().op(ADD, true, Abs(1), Imm(1)).code());
    u8 first;
    std::vector<u8> body = record_body(r, first);
    ASSERT_LE(body.size(), size);
    body.resize(size, 0);
    Script s;
    put_filter_record(s.w, first, body);
    s.literals("ab");
    s.w.end_of_file();
    DecodeRig rig;
    EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), "ac") << size;
  }
}

// A record whose block begins at or beyond the flushed position lies a
// window cycle ahead: the next flush passes it by. The block here starts
// 2000 bytes on while 1000 are free, so it is at file offset
// WINDOW_SIZE + 1000, not 1000.
TEST(FilterRecord, NextWindowFlagDefersABlockByOneCycle) {
  Script s;
  s.fill(WINDOW_SIZE - 1000);
  put_filter_record(s.w, new_filter(-1, 2000, 1, increment_at(0)));
  s.fill(3000);
  s.w.end_of_file();
  std::string expected = s.expected;
  expected[WINDOW_SIZE + 1000]++;
  DecodeRig rig;
  EXPECT_TRUE(rig.decode(s.packed(), ANY_SIZE) == expected);
}

// Records with the same start whose length matches the output before them
// run one after the other on the same bytes; 0x40 puts a start 258 on.
TEST(FilterRecord, ChainedRecordsAndFarStarts) {
  Script s;
  s.literals("ab");
  put_filter_record(s.w, new_filter(-1, 1, 3, increment_at(0)));
  put_filter_record(s.w, new_filter(-1, 1, -1, {}));             // the same filter again
  put_filter_record(s.w, new_filter(2, 1, 3, increment_at(2)));  // a second filter
  RecordSpec far = new_filter(1, 2, 1, {});
  far.far_start = true;  // 2 + 258 from here
  put_filter_record(s.w, far);
  s.literals("cdef");
  s.fill(300);
  s.w.end_of_file();
  std::string expected = s.expected;
  expected[3] += 2;
  expected[5] += 1;
  expected[2 + 260] += 1;
  DecodeRig rig;
  EXPECT_TRUE(rig.decode(s.packed(), ANY_SIZE) == expected);
}

TEST(FilterRecord, BlockStraddlingTheWindowEndIsOneBlock) {
  Script s;
  s.fill(WINDOW_SIZE - 5);
  put_filter_record(s.w, new_filter(-1, 0, 10, increment_at(7)));
  s.literals("0123456789");
  s.w.end_of_file();
  std::string expected = s.expected;
  expected[WINDOW_SIZE - 5 + 7]++;
  DecodeRig rig;
  EXPECT_TRUE(rig.decode(s.packed(), ANY_SIZE) == expected);
}

// A rejected record ends the file and never runs, also at the final flush:
// here it would put 5 bytes of machine memory into the output.
TEST(FilterRecord, RejectedRecordIsNotRun) {
  std::vector<u8> five = VmAssembler().op(MOV, false, Abs(GLOBAL_ADDR + G_BLOCK_SIZE), Imm(5)).code();
  RecordSpec too_much_data = new_filter(-1, 0, 0, five);
  too_much_data.declared_data_length = 0x10000;
  RecordSpec no_code = new_filter(-1, 0, 0, {});
  RecordSpec unknown_filter = new_filter(3, 0, 0, five);
  for (const RecordSpec& r : {too_much_data, no_code, unknown_filter}) {
    Script s;
    s.literals("abc");
    put_filter_record(s.w, r);
    s.w.literals("lost");
    s.w.end_of_file();
    DecodeRig rig;
    EXPECT_EQ(rig.decode(s.packed(), ANY_SIZE), "abc");
  }
}

// A filter's output is passed on whole, past the file's size too; the
// extraction finds the longer file.
TEST(FilterRecord, FilterOutputIsNotCutAtTheFileSize) {
  Script s;
  s.literals("abcdef");
  put_filter_record(s.w, new_filter(-1, 0, 4, VmAssembler().op(NOP).code()));
  s.literals("ghij");
  s.w.end_of_file();
  DecodeRig rig;
  EXPECT_EQ(rig.decode(s.packed(), 8), "abcdefghij");
  EXPECT_EQ(rig.decode(s.packed(), 3), "abcghij");  // window bytes cut, the filter's output whole
}

// A runaway program fails once and leaves its blocks unchanged from then on.
TEST(FilterRecord, RunawayProgramLeavesBlocksUnchanged) {
  Script s;
  put_filter_record(s.w, new_filter(-1, 0, 2, VmAssembler().op(ADD, true, Abs(0), Imm(1)).jump(JMP, 0).code()));
  s.literals("ab");
  put_filter_record(s.w, new_filter(-1, 0, 2, {}));
  s.literals("cd");
  s.w.end_of_file();
  DecodeRig rig;
  std::string out = rig.decode(s.packed(), ANY_SIZE);
  EXPECT_EQ(out.substr(1), "bcd");  // the failed run's byte is what it left
}

struct Queue {
  u32 win_pos = 0, flushed_pos = 0;
  FilterQueue q{win_pos, flushed_pos};
  bool add(const RecordSpec& r) {
    u8 first;
    std::vector<u8> body = record_body(r, first);
    if (body.empty()) body.push_back(0);
    return q.add_filter(first, body.data(), u32(body.size()));
  }
  u32 pending() {
    u32 n = 0;
    for (u32 i = 0; i < q.slot_count(); i++) n += q.slot(i) != nullptr;
    return n;
  }
};

TEST(FilterRecord, PendingRecordsAreBounded) {
  Queue a;
  ASSERT_TRUE(a.add(new_filter(-1, 0, 100, increment_at(0))));
  for (u32 i = 1; i < FilterQueue::MAX_PENDING_RECORDS; i++) ASSERT_TRUE(a.add(new_filter(-1, 0, -1, {})));
  EXPECT_FALSE(a.add(new_filter(-1, 0, -1, {})));
  EXPECT_EQ(a.pending(), FilterQueue::MAX_PENDING_RECORDS);

  Queue b;
  RecordSpec big = new_filter(-1, 0, 100, increment_at(0));
  big.data.assign(0xFFFF, 1);
  u32 fitting = FilterQueue::MAX_PENDING_BYTES / (0xFFFF + FIXED_GLOBALS);
  for (u32 i = 0; i < fitting; i++) {
    ASSERT_TRUE(b.add(big)) << i;
    big.code.clear();
  }
  EXPECT_FALSE(b.add(big));
}

// Filter number 0 drops every filter and pending record and starts afresh.
TEST(FilterRecord, FilterNumberZeroDropsAllFilters) {
  Queue a;
  ASSERT_TRUE(a.add(new_filter(1, 0, 1, increment_at(0))));
  ASSERT_TRUE(a.add(new_filter(2, 0, 1, increment_at(0))));
  ASSERT_TRUE(a.add(new_filter(0, 0, 1, increment_at(0))));
  EXPECT_EQ(a.pending(), 1u);
  EXPECT_FALSE(a.add(new_filter(3, 0, 1, increment_at(0))));  // only filter 0 exists now
  EXPECT_TRUE(a.add(new_filter(1, 0, 1, {})));
}

// A record that fails keeps nothing: no record, no filter, no number.
TEST(FilterRecord, FailedRecordLeavesTheQueueAsItWas) {
  Queue a;
  RecordSpec bad = new_filter(-1, 0, 1, increment_at(0));
  bad.declared_data_length = 0x10000;
  EXPECT_FALSE(a.add(bad));
  EXPECT_EQ(a.pending(), 0u);
  EXPECT_FALSE(a.add(new_filter(-1, 0, 1, {})));  // filter 0 was never made
  EXPECT_TRUE(a.add(new_filter(-1, 0, 1, increment_at(0))));
}

}  // namespace
