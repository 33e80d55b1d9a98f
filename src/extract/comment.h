// The archive comment (the installer script) and the data of service records.
#pragma once

#include "platform/memory.h"

class ArchiveReader;
class File;

// True when a comment of at least one byte was read. text receives the ANSI
// text, followed in memory by a 0 byte that its size does not count; wide,
// when given, the UTF-16 text with a terminator.
bool ReadArchiveComment(ArchiveReader& archive, ByteArray& text, WideArray* wide);
// Unpacks the data of the service header just read into memory or a file.
// Encrypted data needs password (the archive's own when null). Every failure
// leaves output empty: the record counts as absent.
bool ReadServiceData(ArchiveReader& archive, ByteArray* output, File* destination, const char* password = nullptr);
