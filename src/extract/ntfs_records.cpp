/*
 * Restores the NTFS records that follow an extracted file, using the service header the reader has
 * just read, onto that file or folder. ApplyServiceRecord picks the handler by record name; both
 * handlers return at once where ntfs_records_supported is false. A stream record is written to a
 * path built by stream_path from the target's name and the record's stream name. While it is
 * written, the target's read-only bit is lifted, and afterwards its times and attributes are put
 * back.
 */
#include "extract/ntfs_records.h"

#include "archive/archive_reader.h"
#include "extract/comment.h"
#include "extract/options.h"
#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/security.h"
#include "platform/text.h"

using namespace zep;

void ApplyServiceRecord(ExtractOptions& options, ArchiveReader& archive, const char* name, const wchar* wide_name) {
  const char* record = archive.service_head.name;
  // Security records are applied only when the options ask for them, but stream records are always
  // written.
  if (options.restore_security && strcmp(record, SERVICE_SECURITY) == 0)
    SetFileSecurityFromRecord(archive, name, wide_name, options.password);
  else if (strcmp(record, SERVICE_STREAM) == 0)
    WriteStreamFromRecord(archive, name, wide_name, options.password);
}

void SetFileSecurityFromRecord(ArchiveReader& archive, const char* name, const wchar* wide_name, const char* password) {
  if (!ntfs_records_supported()) return;
  ByteArray descriptor;
  if (!ReadServiceData(archive, &descriptor, nullptr, password)) return;
  // Empty or malformed descriptors are refused as the system refuses them.
  if (!set_file_security(name, wide_name, descriptor.data(), u32(descriptor.size()))) SetExitCode(EXIT_WARNING);
}

bool stream_path(const wchar* base, const u8* name_bytes, size_t name_size, wchar* path) {
  // The name is UTF-16LE, two bytes per unit; an odd trailing byte is dropped.
  size_t units = name_size / 2;
  WideArray stream(units + 1);
  le_bytes_to_wide(name_bytes, stream.data(), units);
  stream[units] = 0;
  // Length runs to the first zero unit, so a zero inside the name shortens it before it is
  // checked.
  size_t length = wide_length(stream.data());
  // A lone ":" is refused as well as any name not starting with it.
  if (length < 2 || stream[0] != ':') return false;
  for (size_t i = 0; i < length; i++)
    if (stream[i] == '\\' || stream[i] == '/') return false;
  // A one-letter name followed by a stream name would read as a drive.
  bool dot_prefix = wide_length(base) == 1;
  // For example, base "a" with stream ":s" becomes ".\a:s", a total of 2 + 1 + 2 = 5 units.
  size_t total = (dot_prefix ? 2 : 0) + wide_length(base) + length;
  // ">=" keeps one unit free for the terminator.
  if (total >= size_t(NAME_SIZE)) return false;
  path[0] = 0;
  if (dot_prefix) append_text(path, u".\\", NAME_SIZE);
  append_text(path, base, NAME_SIZE);
  append_text(path, stream.data(), NAME_SIZE);
  return true;
}

void WriteStreamFromRecord(ArchiveReader& archive, const char* name, const wchar* wide_name, const char* password) {
  if (!ntfs_records_supported()) return;
  wchar base[NAME_SIZE];
  if (wide_name && wide_name[0])
    copy_text(base, wide_name, NAME_SIZE);
  else if (!to_wide(name, base, NAME_SIZE))
    base[0] = 0;
  const ByteArray& data = archive.service_head.service_data;
  wchar path[NAME_SIZE];
  // An empty base or a refused stream name writes nothing and sets EXIT_CRC.
  if (!base[0] || !stream_path(base, data.data(), data.size(), path)) {
    SetExitCode(EXIT_CRC);
    return;
  }

  FindData found;
  bool exists = FindFile::find_file_info(name, wide_name, found);
  // The read-only bit is cleared so the stream can be created; the times found here are the ones
  // restored below.
  bool read_only = exists && (found.attributes & 0x01);
  if (read_only) set_file_attributes(name, wide_name, found.attributes & ~0x01u);

  char narrow_path[NAME_SIZE];
  if (!to_narrow(path, narrow_path, NAME_SIZE)) narrow_path[0] = 0;
  File stream;
  if (!stream.create_or_report(narrow_path, path))
    SetExitCode(EXIT_CREATE);
  else if (ReadServiceData(archive, nullptr, &stream, password))
    stream.close();

  // Writing a stream changes the file's own times: they are put back.
  if (exists) {
    File file;
    if (file.open(name, wide_name, true, true)) file.set_times(&found.modified, &found.created, &found.accessed);
  }
  // The saved attributes return even when creating or filling the stream failed.
  if (read_only) set_file_attributes(name, wide_name, found.attributes);
}
