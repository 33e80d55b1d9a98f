// Splitting an archive into volumes. Each volume is a whole archive: its own
// signature, archive header and end block, which announces the next volume.
// An entry is written whole where it begins and then cut: the parts after the
// first are copied into the following volumes behind headers of their own,
// and the first volume is cut back.
#include <cstdio>

#include "archive/format.h"
#include "pack/archive_entry.h"
#include "pack/block_builder.h"
#include "pack/entry_streams.h"
#include "platform/error_state.h"
#include "platform/file.h"

using namespace zep;

namespace pack {

size_t ArchiveWriter::end_block_size() const {
  // An encrypted header: its salt and one cipher block.
  return options_.encrypt_headers ? SALT_SIZE + 16 : PREFIX_SIZE;
}

void ArchiveWriter::volume_too_small(const char* what) {
  std::fprintf(stderr, "zep: a volume of %llu bytes cannot hold %s; give a larger --volume-size\n",
               static_cast<unsigned long long>(options_.volume_size), what);
  FatalExit(EXIT_FATAL);
}

void ArchiveWriter::begin_next_volume() {
  volume_number_++;
  out_ = &volumes_->open_next_volume();
  write_archive_start();
}

void ArchiveWriter::start_next_volume() {
  write_header(BlockBuilder(BLOCK_END, END_NEXT_VOLUME).finish());
  begin_next_volume();
}

void ArchiveWriter::make_room(size_t header_size) {
  if (!volumes_) return;
  // A header is followed by at least one byte of its data in the same volume.
  auto fits = [&] { return uint64_t(out_->tell()) + header_size + 1 <= volume_limit(); };
  if (fits()) return;
  if (out_->tell() > volume_start_end_) start_next_volume();
  if (!fits())
    volume_too_small(volume_number_ == 1 ? "what comes before the first entry's data" : "one entry's header");
}

void ArchiveWriter::move_block_to_next_volume(int64_t at, int64_t end) {
  if (at == volume_start_end_) volume_too_small("the archive comment, a stream or a security record");
  File& from = *out_;
  begin_next_volume();
  copy_bytes(from, at, uint64_t(end - at), *out_);
  if (uint64_t(out_->tell()) > volume_limit()) volume_too_small("the archive comment, a stream or a security record");
  // The previous volume ends where the block began.
  from.seek(at, os::FROM_BEGIN);
  from.truncate();
  File* current = out_;
  out_ = &from;
  write_header(BlockBuilder(BLOCK_END, END_NEXT_VOLUME).finish());
  out_ = current;
}

void ArchiveWriter::split_entry(Entry& e, int64_t header_at, size_t reserved, int64_t end) {
  File& first_volume = *out_;
  int64_t data_at = header_at + int64_t(reserved);
  uint64_t total = uint64_t(end - data_at);
  uint64_t first = volume_limit() - uint64_t(data_at);
  uint32_t entry_crc = e.crc;
  uint16_t flags = e.flags;

  // The parts after the first, each in a volume of its own.
  for (uint64_t copied = first; copied < total;) {
    begin_next_volume();
    e.flags = flags | ENTRY_SPLIT_BEFORE | ENTRY_SPLIT_AFTER;
    e.packed_size = 0;
    int64_t part_header_at = out_->tell();
    size_t header_size = write_header(entry_header(e));
    uint64_t room = volume_limit() > uint64_t(out_->tell()) ? volume_limit() - uint64_t(out_->tell()) : 0;
    if (room == 0) volume_too_small("one header and a byte of data");
    uint64_t part = total - copied < room ? total - copied : room;
    uint32_t part_crc = copy_bytes(first_volume, data_at + int64_t(copied), part, *out_);
    copied += part;
    bool last = copied == total;
    // The last part carries the entry's CRC, every other one its own packed data's.
    if (last) e.flags = flags | ENTRY_SPLIT_BEFORE;
    e.packed_size = part;
    e.crc = last ? entry_crc : part_crc;
    rewrite_header(e, part_header_at, header_size, out_->tell());
    if (!last) write_header(BlockBuilder(BLOCK_END, END_NEXT_VOLUME).finish());
  }

  // The first part stays where the entry began.
  File* last_volume = out_;
  out_ = &first_volume;
  e.flags = flags | ENTRY_SPLIT_AFTER;
  e.packed_size = first;
  e.crc = crc_of_bytes(first_volume, data_at, first);
  rewrite_header(e, header_at, reserved, data_at + int64_t(first));
  first_volume.truncate();
  write_header(BlockBuilder(BLOCK_END, END_NEXT_VOLUME).finish());
  out_ = last_volume;
}

}  // namespace pack
