// The actions: program command lines, shortcut sources and names, and Delete.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/os.h"
#include "platform/shell.h"
#include "script/delete_matching.h"
#include "script/program_runner.h"
#include "script/shortcut.h"
#include "script_test_support.h"
#include "support/temp_dir.h"

namespace {

// The cases expect the program to be the text inside quotes, or else the text up to a blank or
// '/'. The parameters are what follows, with the tail appended. An unquoted "setup.exe /s" loses
// the blank before "/s", while a quoted program keeps " -q" as written. has_parameters is false
// when nothing follows, yet true for the empty quoted program.
TEST(SplitProgramCommand, SeparatesProgramAndParameters) {
  struct Case {
    const char* command;
    const char* tail;
    const char* program;
    const char* parameters;
    bool has_parameters;
  } cases[] = {
      {"setup.exe /s", " /a", "setup.exe", "/s /a", true},
      {"\"C:\\Program Files\\App\\inst.exe\" -q", "", "C:\\Program Files\\App\\inst.exe", " -q", true},
      {"setup.exe/s", "", "setup.exe", "/s", true},
      {"setup.exe", " -s", "setup.exe", "-s", true},
      {"setup.exe", "-s", "setup.exe", "-s", true},  // a blank goes between
      {"setup.exe", "", "setup.exe", "", false},
      {"\"C:\\unterminated path\\a.exe", "", "C:\\unterminated path\\a.exe", "", false},
      {"readme.txt", "", "readme.txt", "", false},
      {"\"\"", "", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ProgramCommand out;
    split_program_command(c.command, c.tail, out);
    EXPECT_STREQ(out.program, c.program);
    EXPECT_STREQ(out.parameters, c.parameters);
    EXPECT_EQ(out.has_parameters, c.has_parameters);
  }
  ProgramCommand quoted;
  split_program_command("\"a b.exe\" x", "", quoted);
  EXPECT_STREQ(quoted.written, "\"a b.exe");  // the retry's form keeps the opening quote
}

TEST(SplitProgramCommand, LongCommandAndTailKeepEveryByteApart) {
  // A full-length command and a full-length tail: neither part overwrites
  // the other and nothing runs past its buffer.
  std::string command = "p.exe " + std::string(SCRIPT_LINE_SIZE - 7, 'c');
  // The command is "p.exe " plus SCRIPT_LINE_SIZE - 7 c's, one byte short of its size, and the
  // tail is one blank plus NAME_SIZE - 2 t's, also one byte short. The expected parameters are all
  // the c's followed by the whole tail, blank included.
  std::string tail = " " + std::string(NAME_SIZE - 2, 't');
  ProgramCommand out;
  split_program_command(command.c_str(), tail.c_str(), out);
  EXPECT_STREQ(out.program, "p.exe");
  EXPECT_EQ(std::string(out.parameters), std::string(SCRIPT_LINE_SIZE - 7, 'c') + tail);
}

// Existence check handed to split_shortcut_source: true only for the four names in the set,
// compared exactly, case included.
bool exists_in_fixture(const char* name) {
  static const std::set<std::string> files = {"app.exe", "C:\\Program Files\\x.exe", "tool", "tool x"};
  return files.count(name) != 0;
}

// A quoted field gives the text inside the quotes as the target. An unquoted one is cut at the
// longest prefix ending before a blank or '/' that the existence check accepts, and the blanks
// after that prefix are dropped from the arguments.
TEST(SplitShortcutSource, FindsTargetAndArguments) {
  struct Case {
    const char* field;
    const char* target;
    const char* arguments;
  } cases[] = {
      {"\"bin\\app.exe\"", "bin\\app.exe", ""},
      {"\"bin\\app.exe\" -x", "bin\\app.exe", " -x"},  // arguments unchanged after the quote
      {"\"no closing", "no closing", ""},
      {"app.exe", "app.exe", ""},
      {"app.exe -x", "app.exe", "-x"},
      {"app.exe    -x  y", "app.exe", "-x  y"},
      {"app.exe/s", "app.exe", "/s"},
      {"C:\\Program Files\\x.exe /q", "C:\\Program Files\\x.exe", "/q"},
      {"tool x y", "tool x", "y"},               // the last existing prefix wins
      {"missing.exe -x", "missing.exe -x", ""},  // no prefix exists: the whole field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    char target[SCRIPT_LINE_SIZE], arguments[SCRIPT_LINE_SIZE];
    split_shortcut_source(c.field, exists_in_fixture, target, arguments);
    EXPECT_STREQ(target, c.target);
    EXPECT_STREQ(arguments, c.arguments);
  }
}

// The expected file is the folder joined to the given name, or to the target's file name when the
// name is empty. ".lnk" is added unless the name already ends in it, in any case.
TEST(ShortcutFileName, UsesTheTargetsNameAndAddsLnk) {
  struct Case {
    const char* name;
    const char* target;
    const char* file;
  } cases[] = {
      {"", "C:\\Apps\\tool.exe", "D\\tool.exe.lnk"}, {"Application", "C:\\Apps\\bin\\app.exe", "D\\Application.lnk"},
      {"My.LNK", "C:\\a.exe", "D\\My.LNK"},          {"Readme.txt", "C:\\a.exe", "D\\Readme.txt.lnk"},
      {"", "C:\\Apps\\app.exe", "D\\app.exe.lnk"},  // never a name cut from the arguments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[NAME_SIZE];
    ASSERT_TRUE(shortcut_file_name("D\\", c.name, c.target, out));
    EXPECT_STREQ(out, c.file);
  }
  // The 252-character folder plus "name.lnk" reaches 260 characters, so the call must report
  // failure.
  char out[NAME_SIZE];
  std::string folder(252, 'f');
  EXPECT_FALSE(shortcut_file_name(folder.c_str(), "name", "t.exe", out));  // skipped, not cut at 260
}

// The first letter, in either case, picks D, P, S or T; any other letter, or an empty string,
// gives the desktop.
TEST(ShortcutFolder, LettersChooseTheSpecialFolder) {
  EXPECT_EQ(shortcut_folder_id("D"), os::FOLDER_DESKTOP);
  EXPECT_EQ(shortcut_folder_id("p"), os::FOLDER_PROGRAMS);
  EXPECT_EQ(shortcut_folder_id("S"), os::FOLDER_START_MENU);
  EXPECT_EQ(shortcut_folder_id("t"), os::FOLDER_STARTUP);
  EXPECT_EQ(shortcut_folder_id("x"), os::FOLDER_DESKTOP);
  EXPECT_EQ(shortcut_folder_id(""), os::FOLDER_DESKTOP);
}

// A wildcard value is expected to be refused only when the current folder is a drive root or a
// share root, and "C:" counts as one. A plain name such as "old" is allowed even at a root.
TEST(DeleteMatching, RootFoldersAreSafeFromWildcards) {
  struct Case {
    const char* current;
    const char* value;
    bool protect;
  } cases[] = {
      {"C:\\", "*", true},        {"C:\\", "old", false},          {"C:\\Apps", "*", false},
      {"C:\\Apps", "old", false}, {"\\\\srv\\share\\", "*", true}, {"\\\\srv\\share\\x", "*.t?p", false},
      {"C:", "*.tmp", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " " + c.value);
    EXPECT_EQ(folders_protected(c.current, c.value), c.protect);
  }
}

// The working folder is moved into dest so delete_matching acts there, and the guard restores it
// afterwards. The folder old.tmp goes along with its contents, while c.tmp in another folder
// survives.
TEST(DeleteMatching, RemovesOnlyWhatMatchesInTheCurrentFolder) {
  CurrentFolderGuard current;
  TempDir outside;
  TempDir dest;
  write_file(dest / "a.tmp", "a");
  write_file(dest / "b.TMP", "b");
  write_file(dest / "keep.txt", "k");
  ASSERT_TRUE(os::create_directory((dest / "old.tmp").c_str()));
  write_file(dest / "old.tmp/inner.txt", "i");
  write_file(outside / "c.tmp", "c");
  ASSERT_TRUE(os::set_current_directory(dest.path().c_str()));
  delete_matching("*.tmp");
  EXPECT_FALSE(path_exists(dest / "a.tmp"));
  EXPECT_FALSE(path_exists(dest / "old.tmp"));
  EXPECT_TRUE(path_exists(dest / "keep.txt"));
  EXPECT_TRUE(path_exists(outside / "c.tmp"));
}

}  // namespace
