// NTFS security descriptors ("ACL") and alternate data streams ("STM")
// restored on the file or folder written just before their records.
#pragma once

#include "platform/base.h"

class ArchiveReader;
struct ExtractOptions;

// For the service header just read; records of other names are ignored.
void ApplyServiceRecord(ExtractOptions& options, ArchiveReader& archive, const char* name, const wchar* wide_name);
void SetFileSecurityFromRecord(ArchiveReader& archive, const char* name, const wchar* wide_name, const char* password);
void WriteStreamFromRecord(ArchiveReader& archive, const char* name, const wchar* wide_name, const char* password);

// The stream path: base followed by the record's stream name, which must
// begin with ':' and hold no separator, so the stream lands on base and
// nowhere else. False, with path untouched, for any other name or a path
// that does not fit in NAME_SIZE units with its terminator.
bool stream_path(const wchar* base, const u8* name_bytes, size_t name_size, wchar* path);
