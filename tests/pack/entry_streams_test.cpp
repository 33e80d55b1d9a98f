/*
 * Tests the pack stream helpers. EntrySink must write piece by piece what encrypting the whole
 * zero-padded buffer at once gives. ChecksumSource must count size and CRC only from its last
 * rewind. move_bytes_up must shift a range larger than its own pieces without overwriting data it
 * has not yet copied.
 */
#include "pack/entry_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypt/aes_encrypt.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "platform/file.h"
#include "support/random_bytes.h"
#include "support/temp_dir.h"

using Bytes = std::vector<uint8_t>;

namespace {

const u8 SALT[8] = {1, 2, 3, 4, 5, 6, 7, 8};

}  // namespace

TEST(EntrySink, EncryptsPiecesAsTheWholePaddedBuffer) {
  build_crc_table();
  TempDir dir;
  // Sizes sit around the 16-byte block: empty, one short, exact and one over, plus one above 1
  // MiB.
  for (size_t size : {size_t(0), size_t(15), size_t(16), size_t(17), size_t((1 << 20) + 5)}) {
    SCOPED_TRACE(size);
    Bytes data = random_bytes(size, uint32_t(size));
    Bytes expected = data;
    // Rounds up to a multiple of 16 with zero fill; for example, 17 becomes 32.
    expected.resize((size + 15) & ~size_t(15), 0);
    Cipher whole;
    derive_key(whole, "pieces", SALT, KEY_ENCRYPT | KEY_SHA_ON_COPY);
    encrypt_cbc(whole, expected.data(), int(expected.size()), expected.data());

    File out;
    ASSERT_TRUE(out.create((dir / "sink").c_str(), nullptr));
    Cipher streamed;
    // Derived the same way as whole, so both ciphers start from the same state.
    derive_key(streamed, "pieces", SALT, KEY_ENCRYPT | KEY_SHA_ON_COPY);
    pack::EntrySink sink(out, &streamed);
    // Piece sizes run 1, 4, 13, 40, 121 and so on, so the writes cross block boundaries unevenly.
    for (size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 + 1)
      sink.write(data.data() + at, std::min(piece, size - at));
    // Before finish only whole blocks are out; for example, 17 bytes give 16 written.
    EXPECT_EQ(sink.written(), size - size % 16);
    sink.finish();
    // finish pads and encrypts the last partial block.
    EXPECT_EQ(sink.written(), expected.size());
    out.close();
    std::string written = read_file(dir / "sink");
    EXPECT_TRUE(Bytes(written.begin(), written.end()) == expected);
  }
}

TEST(ChecksumSource, SumsWhatPassesAndStartsOverOnRewind) {
  build_crc_table();
  Bytes data = random_bytes(100000, 7);
  pack::MemorySource memory(data.data(), data.size());
  pack::ChecksumSource source(memory);
  Bytes buffer(4096);
  source.read(buffer.data(), 100);
  // The first 100 bytes read before the rewind must not count toward the size or the CRC.
  ASSERT_TRUE(source.rewind());
  while (source.read(buffer.data(), buffer.size())) {
  }
  EXPECT_EQ(source.size(), data.size());
  // The standard CRC-32: start from 0xFFFFFFFF and invert the result.
  EXPECT_EQ(source.crc(), ~crc32_update(0xFFFFFFFF, data.data(), data.size()));
}

TEST(MoveBytesUp, MovesARangeLargerThanItsPiecesWithoutOverwritingIt) {
  TempDir dir;
  Bytes data = random_bytes((2 << 20) + 100, 8);
  write_file(dir / "f", std::string(data.begin(), data.end()));
  File file;
  ASSERT_TRUE(file.open((dir / "f").c_str(), nullptr, true));
  // Moves the bytes from offset 10 to the end up by 8, so the file grows by 8 and bytes 10 to 17
  // still hold their old contents.
  pack::move_bytes_up(file, 10, i64(data.size()), 8);
  file.close();
  std::string text = read_file(dir / "f");
  Bytes moved(text.begin(), text.end());
  ASSERT_EQ(moved.size(), data.size() + 8);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 18, moved.begin()));  // the first 10 stay, 8 are the old ones
  // The moved range starts 8 bytes later and is unchanged throughout, although it is larger than
  // the pieces it is copied in.
  EXPECT_TRUE(std::equal(data.begin() + 10, data.end(), moved.begin() + 18));
}
