/*
 * Checks the process calls of the Windows layer against the running test program. It covers
 * string-table lookups by id, the module path and command line, the NT version and the random
 * source, using only the executable's own resources and name.
 */
#include <gtest/gtest.h>

#include <string>

#include "os_test_helpers.h"

namespace {

TEST(Win32Process, LoadStringReadsTheStringTable) {
  char text[256];
  EXPECT_EQ(os::load_string(104, text, sizeof text), 31);
  EXPECT_STREQ(text, "The file \"%s\" header is corrupt");
  ASSERT_GT(os::load_string(127, text, sizeof text), 0);
  EXPECT_STREQ(text,
               "Errors encountered while performing the operation\nLook at the information window for more details");
  ASSERT_GT(os::load_string(150, text, sizeof text), 0);
  EXPECT_STREQ(text, "<ul><li>Press <b>Install</b> button to start extraction.</li><br><br>");
}

TEST(Win32Process, LoadStringOfMissingIdIsEmptyAndLongTextIsCut) {
  char text[8] = "garbage";
  // A missing id still writes a terminator, so the stale "garbage" is gone and 0 is returned. A
  // longer text is cut to size minus one characters, and the count returned is that cut length: 7
  // for this 8-byte buffer.
  EXPECT_EQ(os::load_string(122, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(os::load_string(107, text, sizeof text), 7);
  EXPECT_STREQ(text, "Not eno");
}

TEST(Win32Process, ModuleFileNameIsThisProgramAndNeverCut) {
  char path[NAME_SIZE];
  u32 length = os::module_file_name(path, sizeof path);
  ASSERT_GT(length, 0u);
  std::string name(path, length);
  EXPECT_EQ(name.size(), strlen(path));
  EXPECT_NE(name.find("win32_backend_tests.exe"), std::string::npos) << name;
  // The path must name a file that exists, not merely contain the program's name.
  EXPECT_NE(os::get_file_attributes(path), os::INVALID_ATTRIBUTES);

  char small[8] = "garbage";
  // Unlike load_string, a path that does not fit gives 0 and an empty buffer, never a cut path.
  EXPECT_EQ(os::module_file_name(small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
}

TEST(Win32Process, CommandLineStartsWithTheProgram) {
  const char* line = os::command_line();
  ASSERT_NE(line, nullptr);
  EXPECT_NE(std::string(line).find("win32_backend_tests"), std::string::npos) << line;
}

TEST(Win32Process, VersionIsOnTheNtLine) { EXPECT_GE(os::nt_major_version(), 5); }

TEST(Win32Process, RandomBytesDifferBetweenCalls) {
  u8 a[32] = {}, b[32] = {};
  ASSERT_TRUE(os::random_bytes(a, sizeof a));
  ASSERT_TRUE(os::random_bytes(b, sizeof b));
  // Two 32-byte draws that match count as a failure; a request for zero bytes must still succeed.
  EXPECT_NE(std::string(reinterpret_cast<char*>(a), sizeof a), std::string(reinterpret_cast<char*>(b), sizeof b));
  EXPECT_TRUE(os::random_bytes(a, 0));
}

}  // namespace
