/*
 * Tests DataPipeline, which start_entry binds to one entry of an archive reader. read_packed hands
 * out no more than the entry's packed size, decrypting when the entry is encrypted and a password
 * is given. write_unpacked counts every unpacked byte, updates their CRC and stores them in a
 * memory target if one was given. Each fixture test first writes a 20-byte file, opens it as the
 * source at offset 0, and calls start() before reading or writing.
 */
#include "extract/data_pipeline.h"

#include <gtest/gtest.h>

#include "archive/archive_reader.h"
#include "crypt/aes_encrypt.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

class DataPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(path_, "0123456789abcdefghij");
    ASSERT_TRUE(source_.open(path_.c_str(), nullptr));
  }
  // An entry whose packed data starts at the source's position.
  void start(u64 packed_size) {
    entry_.full_pack_size = packed_size;
    // The third argument is the entry's password; null means nothing is decrypted.
    pipeline_.start_entry(source_, entry_, nullptr);
    pipeline_.hide_progress();
  }

  TempDir dir_;
  TestOps ops_;
  // Declared after dir_ on purpose: members are built in declaration order, so dir_ exists when
  // path_ uses its name.
  std::string path_ = dir_ / "packed.bin";
  ArchiveReader source_;
  EntryHead entry_;
  DataPipeline pipeline_;
};

TEST_F(DataPipelineTest, ReadsStopAtTheEntrysPackedSize) {
  start(12);
  u8 buffer[32];
  // 32 bytes are asked for, but only 12 of the 20 belong to the entry. The next call returns 0 for
  // end of data, not an error.
  EXPECT_EQ(pipeline_.read_packed(buffer, 32), 12);
  EXPECT_EQ(std::string(buffer, buffer + 12), "0123456789ab");
  EXPECT_EQ(pipeline_.read_packed(buffer, 32), 0);
  EXPECT_EQ(pipeline_.packed_read(), 12u);
}

TEST_F(DataPipelineTest, NegativePackedSizeReadsNothing) {
  // u64(-5) is a huge unsigned size, yet it must yield nothing instead of reading the whole
  // 20-byte file.
  start(u64(-5));
  u8 buffer[32];
  EXPECT_EQ(pipeline_.read_packed(buffer, 32), 0);
}

TEST_F(DataPipelineTest, ClosedSourceFails) {
  start(4);
  source_.close();
  u8 buffer[16];
  // -1 tells a read failure apart from the 0 returned at the end of the entry's data.
  EXPECT_EQ(pipeline_.read_packed(buffer, 16), -1);
}

TEST_F(DataPipelineTest, WithoutAnOutputBytesAreOnlyChecksummed) {
  start(0);
  const u8 data[] = {'a', 'b', 'c'};
  pipeline_.write_unpacked(data, 3);
  EXPECT_EQ(pipeline_.unpacked_written(), 3u);
  // The finished CRC-32: the running value starts at 0xFFFFFFFF and is inverted at the end.
  EXPECT_EQ(pipeline_.unpacked_crc(), ~crc32_update(0xFFFFFFFF, data, 3));
}

TEST_F(DataPipelineTest, MemoryOutputDropsABlockThatDoesNotFitWhole) {
  start(0);
  u8 memory[5] = {};
  pipeline_.write_to_memory(memory, sizeof memory);
  const u8 big[] = {1, 2, 3, 4, 5, 6};
  const u8 small[] = {7, 8};
  pipeline_.write_unpacked(big, sizeof big);
  pipeline_.write_unpacked(small, sizeof small);
  // The 6-byte block does not fit in 5 bytes and is dropped whole, leaving the write position at
  // 0. The 2-byte block then lands at the start, and unpacked_written still counts all 8 bytes.
  EXPECT_EQ(memory[0], 7);
  EXPECT_EQ(memory[1], 8);
  EXPECT_EQ(memory[2], 0);
  EXPECT_EQ(pipeline_.unpacked_written(), 8u);
}

TEST(DataPipelineDecryption, ReadsInAnyMultipleOf16GiveTheSameBytes) {
  TempDir dir;
  TestOps ops;
  const u8 salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string plain;
  for (int i = 0; i < 4096; i++) plain += char('a' + i % 26);
  std::string cipher_text = plain;
  Cipher encryptor;
  derive_key(encryptor, "pw", salt, KEY_SHA_ON_COPY | KEY_ENCRYPT);
  encrypt_cbc(encryptor, reinterpret_cast<const u8*>(cipher_text.data()), int(cipher_text.size()),
              reinterpret_cast<u8*>(&cipher_text[0]));
  std::string path = dir / "enc.bin";
  write_file(path, cipher_text);

  // Reads of 1, 3, 13 and 256 cipher blocks. 4096 = 19 × 208 + 144, so with 208 the last read is
  // short, and block chaining must carry across every read boundary.
  for (u32 piece : {16u, 48u, 208u, 4096u}) {
    SCOPED_TRACE(piece);
    ArchiveReader source;
    ASSERT_TRUE(source.open(path.c_str(), nullptr));
    EntryHead entry;
    entry.full_pack_size = plain.size();
    entry.flags = zep::ENTRY_ENCRYPTED | zep::ENTRY_SALT;
    // The encryptor used KEY_SHA_ON_COPY. This version, with the encrypted and salt flags and the
    // same salt, must lead the pipeline to the same key, or the text will not match.
    entry.unp_ver = zep::UNPACK_VERSION_SHA_COPY;
    memcpy(entry.salt, salt, sizeof salt);
    DataPipeline pipeline;
    pipeline.start_entry(source, entry, "pw");
    pipeline.hide_progress();
    std::string decrypted;
    std::vector<u8> buffer(piece);
    // Stops at 0 or -1; a failed read ends the loop early and shows as a short result.
    for (i32 n; (n = pipeline.read_packed(buffer.data(), piece)) > 0;)
      decrypted.append(buffer.begin(), buffer.begin() + n);
    EXPECT_EQ(decrypted, plain);
  }
}

}  // namespace
