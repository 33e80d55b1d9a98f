/*
 * Implements an entry's streams over a File, moving data in buffers of at most PIECE bytes.
 * FileSource reads the file, and ChecksumSource keeps a running CRC-32 and byte count of whatever
 * passes through it. EntrySink writes to the archive and, with a cipher, encrypts with CBC in
 * whole 16-byte blocks, so finish must follow the last write to flush the remainder. copy_stream
 * pumps a source into a sink until a read gives 0. move_bytes_up, copy_bytes and crc_of_bytes work
 * on file offsets directly and seek before each piece.
 */
#include "pack/entry_streams.h"

#include <algorithm>

#include "crypt/aes_encrypt.h"
#include "crypt/crc32.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/user_ops.h"

namespace pack {

namespace {

// Reads and writes go to the system in pieces of at most this much.
constexpr size_t PIECE = 1 << 20;
constexpr size_t CIPHER_BLOCK = 16;

}  // namespace

size_t FileSource::read(uint8_t* out, size_t count) {
  keep_responsive();
  // A failed or empty read (got <= 0) is given as 0, which callers take as the end of the source.
  i32 got = file_.read(out, u32(std::min(count, PIECE)));
  return got > 0 ? size_t(got) : 0;
}

bool FileSource::rewind() {
  file_.seek(0, os::FROM_BEGIN);
  return true;
}

size_t ChecksumSource::read(uint8_t* out, size_t count) {
  size_t got = inner_.read(out, count);
  crc_ = crc32_update(crc_, out, got);
  size_ += got;
  return got;
}

bool ChecksumSource::rewind() {
  // Restarts the sum, so crc() and size() cover only the bytes read after the rewind.
  crc_ = 0xFFFFFFFF;
  size_ = 0;
  return inner_.rewind();
}

void EntrySink::put(const uint8_t* data, size_t count) {
  for (size_t at = 0; at < count;) {
    size_t piece = std::min(count - at, PIECE);
    out_.write(data + at, u32(piece));
    at += piece;
  }
  // written_ includes the zero padding that finish adds, since that padding also reaches the
  // archive.
  written_ += count;
}

void EntrySink::write(const uint8_t* data, size_t count) {
  if (!cipher_) {
    put(data, count);
    return;
  }
  while (count > 0) {
    // Caps pending_ at PIECE, so each batch encrypted and put is at most PIECE bytes.
    size_t taken = std::min(count, PIECE - pending_.size());
    pending_.insert(pending_.end(), data, data + taken);
    data += taken;
    count -= taken;
    // Rounds down to whole cipher blocks: with 37 bytes pending, 32 are encrypted and 5 wait for
    // the next write or for finish.
    size_t whole = pending_.size() & ~(CIPHER_BLOCK - 1);
    encrypt_cbc(*cipher_, pending_.data(), int(whole), pending_.data());
    put(pending_.data(), whole);
    pending_.erase(pending_.begin(), pending_.begin() + whole);
  }
}

void EntrySink::finish() {
  if (!cipher_ || pending_.empty()) return;
  // The short tail is zero-padded to one block, so the archive always receives a multiple of 16
  // bytes.
  pending_.resize(CIPHER_BLOCK, 0);
  encrypt_cbc(*cipher_, pending_.data(), int(CIPHER_BLOCK), pending_.data());
  put(pending_.data(), CIPHER_BLOCK);
  pending_.clear();
}

void copy_stream(ByteSource& source, ByteSink& sink) {
  std::vector<uint8_t> buffer(PIECE);
  while (size_t got = source.read(buffer.data(), buffer.size())) sink.write(buffer.data(), got);
}

void move_bytes_up(File& file, int64_t from, int64_t end, int64_t by) {
  std::vector<uint8_t> buffer(PIECE);
  while (end > from) {
    // Pieces go from the end backwards: for from 0 and end 3 MiB they are [2,3), [1,2), then [0,1)
    // MiB.
    u32 piece = u32(std::min<int64_t>(end - from, int64_t(PIECE)));
    end -= piece;
    file.seek(end, os::FROM_BEGIN);
    if (file.read(buffer.data(), piece) != i32(piece)) report_read_error(file.name());
    file.seek(end + by, os::FROM_BEGIN);
    file.write(buffer.data(), piece);
  }
}

namespace {

// Reads count bytes of file from offset at piece by piece, handing each to use.
template <class Use>
uint32_t each_piece(File& file, int64_t at, uint64_t count, Use use) {
  std::vector<uint8_t> buffer(PIECE);
  uint32_t crc = 0xFFFFFFFF;
  while (count > 0) {
    u32 piece = u32(std::min<uint64_t>(count, PIECE));
    file.seek(at, os::FROM_BEGIN);
    if (file.read(buffer.data(), piece) != i32(piece)) report_read_error(file.name());
    crc = crc32_update(crc, buffer.data(), piece);
    use(buffer.data(), piece);
    at += piece;
    count -= piece;
  }
  // Inverting the running value gives the final CRC-32, matching ChecksumSource::crc.
  return ~crc;
}

}  // namespace

uint32_t copy_bytes(File& from, int64_t at, uint64_t count, File& to) {
  return each_piece(from, at, count, [&](const uint8_t* data, u32 size) { to.write(data, size); });
}

uint32_t crc_of_bytes(File& file, int64_t at, uint64_t count) {
  return each_piece(file, at, count, [](const uint8_t*, u32) {});
}

}  // namespace pack
