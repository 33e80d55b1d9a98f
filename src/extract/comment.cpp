/*
 * Reads the archive comment and the data of service records. unpack_service_data checks the
 * record's header CRC, version and method, decodes it through a pipeline and decoder of its own,
 * and judges the result by length and CRC. ReadServiceData empties the output whenever that fails.
 * ReadArchiveComment finds the comment record and turns a UTF-16 comment into ANSI, with the wide
 * form when asked.
 */
#include "extract/comment.h"

#include "archive/archive_reader.h"
#include "extract/data_pipeline.h"
#include "extract/extraction.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/text.h"
#include "unpack/decompressor.h"

using namespace zep;

// ReadServiceData without the clean-up of its failures.
static bool unpack_service_data(ArchiveReader& archive, ByteArray* output, File* destination, const char* password) {
  EntryHead& head = archive.service_head;
  // A header that fails its own CRC sets the CRC exit code, and the record counts as absent.
  if (archive.last_header_crc() != head.head_crc) {
    SetExitCode(EXIT_CRC);
    return false;
  }
  // Only versions up to the SHA-copy one and methods from store to best can be decoded.
  if (head.unp_ver > UNPACK_VERSION_SHA_COPY || head.method < METHOD_STORE || head.method > METHOD_BEST) return false;
  // An empty record that does not continue in a later volume succeeds with nothing unpacked.
  if (head.full_pack_size == 0 && !(head.flags & ENTRY_SPLIT_AFTER)) return true;
  if ((head.flags & ENTRY_ENCRYPTED) && !password[0]) return false;
  // Data too large to hold is as absent as data of an unknown version.
  if (!destination && output && (head.full_unp_size > 0xFFFFFFFF || !output->try_resize(size_t(head.full_unp_size))))
    return false;

  // Service records are not solid: a decoder of their own.
  DataPipeline pipeline;
  // The pipeline is both the decoder's packed source and its unpacked sink.
  Decompressor decompressor(pipeline, pipeline);
  pipeline.start_entry(archive, head, password);
  pipeline.hide_progress();
  if (destination)
    pipeline.write_to_file(*destination);
  else if (output)
    pipeline.write_to_memory(output->data(), u32(output->size()));
  if (head.method == METHOD_STORE)
    copy_stored_data(pipeline, head.full_unp_size);
  else
    decompressor.decode_file(head.unp_ver, false, i64(head.full_unp_size));

  // A record cut short, for instance by a missing next volume, fails even when the bytes that came
  // check out.
  bool whole = pipeline.unpacked_written() == head.full_unp_size && pipeline.reached_last_part();
  if (pipeline.unpacked_crc() != head.file_crc || !whole) {
    SetExitCode(EXIT_CRC);
    return false;
  }
  return true;
}

bool ReadServiceData(ArchiveReader& archive, ByteArray* output, File* destination, const char* password) {
  if (unpack_service_data(archive, output, destination, password ? password : archive.password())) return true;
  if (output) output->reset();
  return false;
}

bool ReadArchiveComment(ArchiveReader& archive, ByteArray& text, WideArray* wide) {
  // A wrong password for encrypted headers closes the archive during its check.
  if (!archive.has_comment() || !archive.is_open()) return false;
  FilePositionGuard guard(archive);
  if (archive.archive_head.flags & ARCHIVE_OLD_COMMENT) {
    // Comments in the old form are not used; their header is still read and checked.
    archive.seek(archive.sfx_offset() + 20, os::FROM_BEGIN);
    archive.ReadNextHeader();
    return false;
  }
  archive.seek(i64(archive.sfx_offset()) + SIGNATURE_SIZE + archive.archive_head.head_size, os::FROM_BEGIN);
  if (!archive.FindServiceRecord(SERVICE_COMMENT)) return false;
  if (!ReadServiceData(archive, &text, nullptr)) return false;

  if (archive.service_head.attributes & COMMENT_UTF16) {
    // An odd trailing byte is dropped: 7 bytes give 3 units.
    size_t units = text.size() / 2;
    WideArray utf16(units + 1);
    le_bytes_to_wide(text.data(), utf16.data(), units);
    utf16[units] = 0;
    // Four bytes per unit leave room for multibyte code-page output; a failed conversion gives
    // empty text.
    ByteArray ansi(4 * units + 1);
    if (!to_narrow(utf16.data(), reinterpret_cast<char*>(ansi.data()), int(ansi.size()))) ansi[0] = 0;
    text.clear();
    text.append(ansi.data(), strlen(reinterpret_cast<char*>(ansi.data())));
    if (wide) {
      wide->clear();
      wide->append(utf16.data(), wide_length(utf16.data()) + 1);
    }
  } else if (wide) {
    ByteArray terminated;
    terminated.append(text.data(), text.size());
    terminated.push(0);
    wide->resize(text.size() + 1);
    if (!to_wide(reinterpret_cast<char*>(terminated.data()), wide->data(), int(wide->size()))) (*wide)[0] = 0;
  }
  // The script reader stops only at a 0 byte.
  text.push(0);
  // The size drops back so the 0 byte sits just past the counted text.
  text.resize(text.size() - 1);
  return text.size() != 0;
}
