// Where a stream record may write: beside the file just extracted, nowhere else.
#include "extract/ntfs_records.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base.h"

namespace {

// Encodes each UTF-16 unit as two little-endian bytes (':' 0x003A becomes 0x3A, 0x00), optionally
// adds one stray byte, and passes the raw record to stream_path; the written path is read only
// when stream_path returns true, otherwise the result is "(ignored)".
std::u16string path_for(const std::u16string& base, const std::u16string& name, bool odd_byte = false) {
  std::string bytes;
  for (char16_t c : name) bytes += char(c & 0xFF), bytes += char(c >> 8);
  if (odd_byte) bytes += 'x';
  wchar path[NAME_SIZE] = {'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd', 0};
  bool ok = stream_path(reinterpret_cast<const wchar*>(base.c_str()), reinterpret_cast<const u8*>(bytes.data()),
                        bytes.size(), path);
  return ok ? std::u16string(reinterpret_cast<const char16_t*>(path)) : u"(ignored)";
}

// Accepted names begin with a colon and are appended to the base; the buffer cases put the limit
// at 1023 units of path plus the terminator, so one unit more is refused.
TEST(StreamPath, OnlyAStreamOfTheFileItselfIsNamed) {
  struct Case {
    const char* what;
    std::u16string base, name, path;
  } cases[] = {
      {"a stream", u"C:\\out\\a.txt", u":info", u"C:\\out\\a.txt:info"},
      {"a stream with its type", u"C:\\out\\a.txt", u":info:$DATA", u"C:\\out\\a.txt:info:$DATA"},
      {"a one-letter file", u"a", u":s", u".\\a:s"},
      {"a name that leaves the folder", u"C:\\out\\a.txt", u"\\..\\..\\x", u"(ignored)"},
      {"a stream name with a separator", u"C:\\out\\a.txt", u":..\\..\\x", u"(ignored)"},
      {"a stream name with a slash", u"C:\\out\\a.txt", u":a/b", u"(ignored)"},
      {"no colon", u"C:\\out\\a.txt", u"x", u"(ignored)"},
      {"an empty name", u"C:\\out\\a.txt", u"", u"(ignored)"},
      {"a lone colon", u"C:\\out\\a.txt", u":", u"(ignored)"},
      {"a name ending at a 0 unit", u"C:\\out\\a.txt", std::u16string(u":\0rest", 6), u"(ignored)"},
      {"fits its buffer exactly", std::u16string(1021, u'b'), u":s", std::u16string(1021, u'b') + u":s"},
      {"one unit too long", std::u16string(1022, u'b'), u":s", u"(ignored)"},
  };
  for (const Case& c : cases) {
    // Labels any failure in the loop with the row's description.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(path_for(c.base, c.name), c.path);
  }
  // An odd last byte of the record is not part of the name.
  EXPECT_EQ(path_for(u"f", u":s", true), u".\\f:s");
}

}  // namespace
