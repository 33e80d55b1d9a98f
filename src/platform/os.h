// The operating-system services the core uses, with Win32 semantics.
//
// Two backends implement this header: platform/win32 (the real calls) and
// platform/posix (the same contracts on Linux: UTF-8 names on disk, UTF-8 as
// the "ANSI" code page, CP437 as the "OEM" code page). Every narrow name is in
// the ANSI code page; every wide name is UTF-16. Functions that take a name
// exist in both forms; the portable layer decides which one to call.
#pragma once

#include <stdarg.h>

#include "platform/base.h"

namespace os {

// ---- error codes (GetLastError values the core looks at) ----
constexpr u32 ERR_SUCCESS = 0;
constexpr u32 ERR_FILE_NOT_FOUND = 2;
constexpr u32 ERR_PATH_NOT_FOUND = 3;
constexpr u32 ERR_ACCESS_DENIED = 5;
constexpr u32 ERR_NO_MORE_FILES = 18;
constexpr u32 ERR_ALREADY_EXISTS = 183;

u32 last_error();
void set_last_error(u32 code);

// ---- files ----
using Handle = intptr_t;
constexpr Handle INVALID_HANDLE = -1;

enum : u32 { ACCESS_READ = 1, ACCESS_WRITE = 2 };
enum : u32 { SHARE_READ = 1, SHARE_WRITE = 2 };
// CreateFile's OPEN_EXISTING, CREATE_ALWAYS (an existing file is truncated)
// and CREATE_NEW (fails when the name exists).
enum Disposition : u32 { OPEN_ONLY, CREATE_OR_TRUNCATE, CREATE_ONLY_NEW };
enum : u32 { FLAG_SEQUENTIAL_SCAN = 1, FLAG_BACKUP_SEMANTICS = 2 };
enum SeekMethod : u32 { FROM_BEGIN, FROM_CURRENT, FROM_END };

Handle create_file(const char* name, u32 access, u32 share, Disposition disposition, u32 flags);
Handle create_file(const wchar* name, u32 access, u32 share, Disposition disposition, u32 flags);
bool read_file(Handle h, void* buffer, u32 count, u32* done);
// True only when all count bytes were written; done says how many were.
bool write_file(Handle h, const void* data, u32 count, u32* done);
// SetFilePointer: moves and reports the new absolute position.
bool set_file_pointer(Handle h, i64 offset, SeekMethod method, i64* new_position);
bool set_end_of_file(Handle h);
bool close_handle(Handle h);
// GetFileType reports a character device or a pipe.
bool is_char_device_or_pipe(Handle h);
// FILETIME values as 64-bit counts of 100 ns since 1601-01-01 UTC; null leaves a time unchanged.
bool set_file_time(Handle h, const u64* created, const u64* accessed, const u64* modified);

// ---- objects by name ----
constexpr u32 INVALID_ATTRIBUTES = 0xFFFFFFFF;
constexpr u32 ATTR_READONLY = 0x01;
constexpr u32 ATTR_DIRECTORY = 0x10;
constexpr u32 ATTR_ARCHIVE = 0x20;
// Neither a file nor a folder: a pipe, a socket or a device. Reading one may
// block or never end.
constexpr u32 ATTR_DEVICE = 0x40;
constexpr u32 ATTR_REPARSE_POINT = 0x400;

// The attributes of the object the name gives; a final symbolic link or
// junction is not followed: it shows as ATTR_REPARSE_POINT, with
// ATTR_DIRECTORY when it stands for a folder, and exists even when dangling.
u32 get_file_attributes(const char* name);
u32 get_file_attributes(const wchar* name);
bool set_file_attributes(const char* name, u32 attributes);
bool set_file_attributes(const wchar* name, u32 attributes);
// DeleteFile: a file, or a file link itself; folders and folder links are refused.
bool delete_file(const char* name);
bool delete_file(const wchar* name);
bool create_directory(const char* name);
bool create_directory(const wchar* name);
// RemoveDirectory: an empty folder, or a folder link or junction itself,
// never what it leads to.
bool remove_directory(const char* name);
bool remove_directory(const wchar* name);
bool move_file(const char* from, const char* to);
// GetFullPathNameA: false when the result does not fit.
bool full_path_name(const char* name, char* out, u32 size);
// GetFinalPathNameByHandleA: the full name of what name leads to, every link
// and junction on the way followed; false when it leads nowhere, when the
// result does not fit, or on systems without the call.
bool final_path_name(const char* name, char* out, u32 size);

// ---- directory search (FindFirstFile / FindNextFile) ----
struct FindRecord {
  u32 attributes;
  u64 size;
  u64 creation_time, access_time, write_time;  // FILETIME values
  char name[NAME_SIZE];                        // filled by the narrow search
  char short_name[14];                         // 8.3 alias, narrow search; empty when none
  wchar wide_name[NAME_SIZE];                  // filled by the wide search
  wchar wide_short_name[14];                   // 8.3 alias, wide search; empty when none
};
Handle find_first(const char* pattern, FindRecord* record);
Handle find_first(const wchar* pattern, FindRecord* record);
bool find_next(Handle search, bool wide, FindRecord* record);
void find_close(Handle search);

// ---- time ----
struct SystemTime {
  u16 year, month, week_day, day, hour, minute, second, milliseconds;
};
bool file_time_to_local(u64 utc, u64* local);
bool local_to_file_time(u64 local, u64* utc);
bool file_time_to_system_time(u64 time, SystemTime* out);
bool system_time_to_file_time(const SystemTime& time, u64* out);
u32 tick_count();

// ---- character sets ----
// MultiByteToWideChar(CP_ACP) of a terminated text, terminator included;
// false when it does not fit or cannot be converted.
bool ansi_to_wide(const char* text, wchar* out, int units);
// WideCharToMultiByte(CP_ACP) likewise.
bool wide_to_ansi(const wchar* text, char* out, int bytes);
// OemToCharBuffA / CharToOemBuffA over a terminated text; out may equal in.
// The output holds at most out_size bytes including the terminator.
void oem_to_ansi(const char* in, char* out, int out_size);
void ansi_to_oem(const char* in, char* out, int out_size);
// CharUpperA of one ANSI character.
u8 char_upper(u8 c);
// CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT) minus 2:
// -1, 0 or 1. A length of -1 means "up to the terminator".
int compare_nocase(const char* a, int a_len, const char* b, int b_len);
// IsDBCSLeadByte and the code page's maximum character size (GetCPInfo).
bool is_dbcs_lead_byte(u8 c);
int ansi_max_char_size();

// ---- memory ----
// Fresh zero-filled pages (VirtualAlloc / an anonymous mapping), null on
// failure: the system clears each page as it is first touched, so a large
// buffer that is mostly never used costs next to nothing.
void* alloc_pages(size_t size);
void free_pages(void* pages, size_t size);  // accepts null

// ---- process ----
const char* command_line();
// GetModuleFileNameA / W: the length written, 0 on failure or when the name
// does not fit. The narrow form has '?' for characters outside the ANSI code
// page; the wide one names the file on the NT line (Windows 9x has none).
u32 module_file_name(char* out, u32 size);
u32 module_file_name(wchar* out, u32 size);
bool set_environment_variable(const char* name, const char* value);
// GetVersionEx: the major version on the NT line, 0 on Windows 9x.
int nt_major_version();
[[noreturn]] void exit_process(int code);
// A line for a debugger (OutputDebugStringA); silent where there is none.
void debug_output(const char* text);
// wvsprintfA-like formatter: %s %d %u %x %08x %c; at most size - 1 characters.
int vformat(char* out, int size, const char* pattern, va_list args);
// LoadStringA from the program's string table; the length, 0 when missing
// (always on hosts whose programs carry no resources).
int load_string(int id, char* out, int size);
// Cryptographically strong random bytes from the operating system.
bool random_bytes(void* out, u32 count);
// From now on a Ctrl-C or a request to terminate sets *stop to 1, for the
// periodic checks to end the run in order; a second one ends the process at
// once.
void catch_interrupts(int* stop);

// ---- NTFS security ----
// False where files have no security descriptors or streams to restore.
bool has_ntfs_records();
// Enables SeSecurityPrivilege and SeRestorePrivilege: true when the first
// was really granted.
bool enable_privileges();
// The system accepts descriptor as a self-relative descriptor of at most size bytes.
bool valid_security_descriptor(const u8* descriptor, u32 size);
bool set_file_security(const char* name, u32 information, const u8* descriptor);
bool set_file_security(const wchar* name, u32 information, const u8* descriptor);

}  // namespace os
