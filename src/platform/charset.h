// Conversions between the OEM and ANSI code pages, UTF-16 and UTF-8; double-byte
// stepping of narrow text; case-insensitive comparison.
#pragma once

#include "platform/base.h"

// Lead bytes of the ANSI code page; filled once at start by build_dbcs_table().
struct DbcsTable {
  bool is_lead[256];
  bool dbcs_mode;
};
extern DbcsTable dbcs_table;
void build_dbcs_table();

// ANSI text (with terminator) to at most units UTF-16 units; false on failure.
bool to_wide(const char* narrow, wchar* wide, int units);
// UTF-16 text (with terminator) to the ANSI code page in at most bytes bytes.
bool to_narrow(const wchar* wide, char* narrow, int bytes);
// OEM <-> ANSI of a terminated text into a NAME_SIZE buffer; in place allowed.
void oem_to_ansi(const char* src, char* dst);
void ansi_to_oem(const char* src, char* dst);
// oem_to_ansi into one process-wide buffer, overwritten by the next call.
const char* oem_to_ansi_for_display(const char* src);
u8 oem_upper_char(u8 c);

// UTF-16 as little-endian byte pairs, as archive data stores it.
void wide_to_le_bytes(const wchar* wide, u8* bytes, size_t count);
void le_bytes_to_wide(const u8* bytes, wchar* wide, size_t count);

// Decodes terminated UTF-8 into at most units UTF-16 units (terminator
// included); a decoding problem only shortens the output.
void utf8_to_wide(const char* src, wchar* dst, int units);

// A lead byte right before the terminator is a character of its own, so that
// stepping never passes the end of a damaged name.
inline const char* next_char(const char* p) { return p + (dbcs_table.is_lead[u8(*p)] && p[1] ? 2 : 1); }
inline char* next_char(char* p) { return p + (dbcs_table.is_lead[u8(*p)] && p[1] ? 2 : 1); }
// Steps over double-byte characters so that a trail byte never matches.
const char* find_char(const char* text, char c);
const char* find_last_char(const char* text, char c);

// The locale's case-insensitive comparison: -1, 0 or 1.
int compare_nocase(const char* a, const char* b);
// Over the first n characters; a text that ends earlier compares as different.
int compare_nocase_n(const char* a, const char* b, int n);

bool is_plain_ascii(const char* text);
bool is_plain_ascii(const wchar* text);
