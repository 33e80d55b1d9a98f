// The error codes the core tells apart, and the Win32 refusals it relies on:
// each failed call must report its code and leave everything as it was.
#include <gtest/gtest.h>

#include "by_name.h"
#include "support/temp_dir.h"
#include "system_rules.h"

namespace {

// A folder holding a file, a read-only file and a subfolder.
class Place {
 public:
  // Both files hold "kept" so that expect_unchanged can see a call that truncated or rewrote one.
  // The read-only bit is set through the narrow call directly, so setup is identical whichever
  // form is under test.
  Place() {
    EXPECT_TRUE(make_file(dir_ / "file.txt", "kept"));
    EXPECT_TRUE(make_file(dir_ / "read-only.txt", "kept"));
    EXPECT_TRUE(os::set_file_attributes((dir_ / "read-only.txt").c_str(), os::ATTR_READONLY));
    EXPECT_TRUE(os::create_directory((dir_ / "folder").c_str()));
  }
  // Names with backslashes, such as "none\\x.txt", reach below a missing folder or below a file.
  std::string operator/(const std::string& name) const { return dir_ / name; }

  // A failed call must not delete or truncate either file, must not clear the read-only bit, and
  // must not remove the folder or turn it into something else.
  void expect_unchanged() const {
    EXPECT_EQ(read_file(dir_ / "file.txt"), "kept");
    EXPECT_EQ(read_file(dir_ / "read-only.txt"), "kept");
    EXPECT_NE(os::get_file_attributes((dir_ / "read-only.txt").c_str()) & os::ATTR_READONLY, 0u);
    u32 folder = os::get_file_attributes((dir_ / "folder").c_str());
    EXPECT_TRUE(folder != os::INVALID_ATTRIBUTES && (folder & os::ATTR_DIRECTORY));
  }

 private:
  TempDir dir_;
};

enum Call {
  OPEN,
  OPEN_TO_WRITE,
  TRUNCATE,
  GET_ATTRIBUTES,
  SET_ATTRIBUTES,
  REMOVE,
  CREATE_FOLDER,
  REMOVE_FOLDER,
  SEARCH
};
// Indexed by Call, so its order must follow the enum's; it labels each case in SCOPED_TRACE.
const char* const CALL_NAMES[] = {"open",   "open to write", "truncate",      "get attributes", "set attributes",
                                  "remove", "create folder", "remove folder", "search"};

// ERROR_DIRECTORY: a folder call on something else.
constexpr u32 ERR_NOT_A_FOLDER = 267;

// One refusal: the call to make, the name inside a fresh Place, and the code last_error must then
// hold.
struct ErrorCase {
  Call call;
  const char* name;  // inside the Place
  u32 error;
};

// Whether the call succeeded; whatever it opened is closed again.
bool succeeds(Call call, const ByName& by, const std::string& name) {
  constexpr u32 READ = os::ACCESS_READ, READ_WRITE = os::ACCESS_READ | os::ACCESS_WRITE;
  os::Handle file = os::INVALID_HANDLE;
  // The three opening calls only break here and are judged by the handle check after the switch;
  // every other call returns its own result at once.
  switch (call) {
    case OPEN:
      file = by.create_file(name, READ, os::OPEN_ONLY);
      break;
    case OPEN_TO_WRITE:
      file = by.create_file(name, READ_WRITE, os::OPEN_ONLY);
      break;
    case TRUNCATE:
      file = by.create_file(name, READ_WRITE, os::CREATE_OR_TRUNCATE);
      break;
    case GET_ATTRIBUTES:
      return by.get_attributes(name) != os::INVALID_ATTRIBUTES;
    case SET_ATTRIBUTES:
      return by.set_attributes(name, 0);
    case REMOVE:
      return by.delete_file(name);
    case CREATE_FOLDER:
      return by.create_directory(name);
    case REMOVE_FOLDER:
      return by.remove_directory(name);
    case SEARCH: {
      os::FindRecord record;
      os::Handle search = by.find_first(name, &record);
      if (search == os::INVALID_HANDLE) return false;
      os::find_close(search);
      return true;
    }
  }
  // Reached only by OPEN, OPEN_TO_WRITE and TRUNCATE.
  if (file == os::INVALID_HANDLE) return false;
  os::close_handle(file);
  return true;
}

// A missing leaf gives file-not-found, and a missing parent or a file used as a parent gives
// path-not-found. For example, "file.txt\\x" expects ERR_PATH_NOT_FOUND. A folder opened or
// removed as a file gives access-denied. A search without wildcards, "none.txt", behaves like a
// wildcard that matches nothing.
const ErrorCase NAMED_CASES[] = {
    {OPEN, "none.txt", os::ERR_FILE_NOT_FOUND},
    {OPEN, "none\\x.txt", os::ERR_PATH_NOT_FOUND},
    {OPEN, "file.txt\\x", os::ERR_PATH_NOT_FOUND},
    {OPEN, "folder", os::ERR_ACCESS_DENIED},
    {TRUNCATE, "none\\x.txt", os::ERR_PATH_NOT_FOUND},
    {TRUNCATE, "folder", os::ERR_ACCESS_DENIED},
    {GET_ATTRIBUTES, "none.txt", os::ERR_FILE_NOT_FOUND},
    {GET_ATTRIBUTES, "none\\x.txt", os::ERR_PATH_NOT_FOUND},
    {SET_ATTRIBUTES, "none.txt", os::ERR_FILE_NOT_FOUND},
    {SET_ATTRIBUTES, "none\\x.txt", os::ERR_PATH_NOT_FOUND},
    {REMOVE, "none.txt", os::ERR_FILE_NOT_FOUND},
    {REMOVE, "none\\x.txt", os::ERR_PATH_NOT_FOUND},
    {REMOVE, "folder", os::ERR_ACCESS_DENIED},
    {REMOVE, "read-only.txt", os::ERR_ACCESS_DENIED},
    {CREATE_FOLDER, "folder", os::ERR_ALREADY_EXISTS},
    {CREATE_FOLDER, "file.txt", os::ERR_ALREADY_EXISTS},
    {CREATE_FOLDER, "none\\child", os::ERR_PATH_NOT_FOUND},
    {REMOVE_FOLDER, "none", os::ERR_FILE_NOT_FOUND},
    {REMOVE_FOLDER, "none\\child", os::ERR_PATH_NOT_FOUND},
    {REMOVE_FOLDER, "file.txt", ERR_NOT_A_FOLDER},
    {SEARCH, "*.none", os::ERR_FILE_NOT_FOUND},
    {SEARCH, "none\\*", os::ERR_PATH_NOT_FOUND},
    {SEARCH, "none.txt", os::ERR_FILE_NOT_FOUND},
    {SEARCH, "none\\x.txt", os::ERR_PATH_NOT_FOUND},
};

// Kept apart from NAMED_CASES because the test using them is skipped where
// read_only_files_refuse_writers() is false.
const ErrorCase READ_ONLY_CASES[] = {
    {OPEN_TO_WRITE, "read-only.txt", os::ERR_ACCESS_DENIED},
    {TRUNCATE, "read-only.txt", os::ERR_ACCESS_DENIED},
};

// Each case runs in a fresh place, which it must leave as it found it.
template <size_t N>
void expect_refused(const ErrorCase (&cases)[N], const ByName& by) {
  // A new Place per case keeps a call that wrongly succeeded from spoiling the cases after it.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string(CALL_NAMES[c.call]) + " " + c.name);
    Place at;
    // Clearing the error first means the code compared below was set by this call, not left over
    // from setup.
    os::set_last_error(os::ERR_SUCCESS);
    EXPECT_FALSE(succeeds(c.call, by, at / c.name));
    EXPECT_EQ(os::last_error(), c.error);
    at.expect_unchanged();
  }
}

class OsErrors : public testing::TestWithParam<bool> {};

TEST_P(OsErrors, FailedCallsReportTheirCodeAndChangeNothing) { expect_refused(NAMED_CASES, ByName(GetParam())); }

TEST_P(OsErrors, ReadOnlyFileRefusesWriters) {
  if (!read_only_files_refuse_writers()) GTEST_SKIP() << "this system lets the user write read-only files";
  expect_refused(READ_ONLY_CASES, ByName(GetParam()));
}

// Names the two instances Wide and Narrow after the parameter.
INSTANTIATE_TEST_SUITE_P(Names, OsErrors, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });

// move_file is tried only in its narrow form. A rename onto an existing file or folder must fail
// with already-exists rather than replace it.
TEST(OsErrors, MoveFileReportsTheErrorsTheCoreLooksAt) {
  struct MoveCase {
    const char* from;
    const char* to;
    u32 error;
  };
  const MoveCase cases[] = {
      {"none.txt", "new.txt", os::ERR_FILE_NOT_FOUND},
      {"file.txt", "read-only.txt", os::ERR_ALREADY_EXISTS},
      {"file.txt", "folder", os::ERR_ALREADY_EXISTS},
      {"file.txt", "none\\new.txt", os::ERR_PATH_NOT_FOUND},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    Place at;
    os::set_last_error(os::ERR_SUCCESS);
    EXPECT_FALSE(os::move_file((at / c.from).c_str(), (at / c.to).c_str()));
    EXPECT_EQ(os::last_error(), c.error);
    at.expect_unchanged();
  }
}

}  // namespace
