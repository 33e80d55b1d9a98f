// The times zep stores, made reproducible: --mtime sets every stored time of
// every entry; SOURCE_DATE_EPOCH (seconds since 1970) clamps the later ones
// to it, so that a fresh checkout packs like the one before it.
#pragma once

#include <string>

#include "pack/archive_writer.h"

struct StoredTimes {
  enum Mode { AS_FOUND, SET, CLAMP } mode = AS_FOUND;
  uint64_t filetime = 0;  // 100 ns units since 1601
};

// From --mtime (empty when not given) and the environment; false with a
// message when a date cannot be read. --mtime takes seconds since 1970
// (optionally after @) or a UTC date YYYY-MM-DD[THH:MM[:SS]].
bool stored_times_from(const std::string& mtime, StoredTimes& out, std::string& error);
void apply_stored_times(const StoredTimes& policy, pack::FileTimes& times);
