#include "extract/data_pipeline.h"

#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "crypt/crc32.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

class DataPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(path_, "0123456789abcdefghij");
    ASSERT_TRUE(source_.open(path_.c_str(), nullptr));
    pipeline_.set_files(&source_, nullptr);
    pipeline_.show_progress = false;
  }

  TempDir dir_;
  TestOps ops_;
  std::string path_ = dir_ / "packed.bin";
  ArchiveReader source_;
  DataPipeline pipeline_;
};

TEST_F(DataPipelineTest, ReadsStopAtTheEntrysPackedSize) {
  pipeline_.packed_left = 12;
  u8 buffer[32];
  EXPECT_EQ(pipeline_.read_packed(buffer, 32), 12);
  EXPECT_EQ(std::string(buffer, buffer + 12), "0123456789ab");
  EXPECT_EQ(pipeline_.read_packed(buffer, 32), 0);
  EXPECT_EQ(pipeline_.packed_read, 12u);
}

TEST_F(DataPipelineTest, NegativePackedSizeReadsNothing) {
  pipeline_.packed_left = -5;
  u8 buffer[32];
  EXPECT_EQ(pipeline_.read_packed(buffer, 32), 0);
}

TEST_F(DataPipelineTest, ClosedSourceFails) {
  source_.close();
  pipeline_.packed_left = 4;
  u8 buffer[16];
  EXPECT_EQ(pipeline_.read_packed(buffer, 16), -1);
}

TEST_F(DataPipelineTest, TestModeChecksumsWithoutWriting) {
  pipeline_.test_mode = true;
  const u8 data[] = {'a', 'b', 'c'};
  pipeline_.write_unpacked(data, 3);
  EXPECT_EQ(pipeline_.unpacked_written, 3u);
  EXPECT_EQ(pipeline_.unpacked_crc, crc32_update(0xFFFFFFFF, data, 3));
}

TEST_F(DataPipelineTest, MemoryOutputDropsABlockThatDoesNotFitWhole) {
  u8 memory[5] = {};
  pipeline_.set_unpack_to_memory(memory, sizeof memory);
  const u8 big[] = {1, 2, 3, 4, 5, 6};
  const u8 small[] = {7, 8};
  pipeline_.write_unpacked(big, sizeof big);
  pipeline_.write_unpacked(small, sizeof small);
  EXPECT_EQ(memory[0], 7);
  EXPECT_EQ(memory[1], 8);
  EXPECT_EQ(pipeline_.memory_space, 3u);
  EXPECT_EQ(pipeline_.unpacked_written, 8u);
}

}  // namespace
