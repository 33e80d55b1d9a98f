/*
 * Tests three pieces of process-wide driver behaviour. The first is how SetExitCode combines
 * successive codes into error_state.exit_code. The second is that the fatal reports end the
 * process with EXIT_FATAL and delete an output still open. The third is how scan_command_line
 * separates the program name from the tail and spots the silent switch. Results are read from
 * globals (error_state, script_settings, command_tail), not from return values.
 */
#include <gtest/gtest.h>

#include "driver/command_line.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "script/settings.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

TEST(SetExitCode, FollowsThePrecedenceRules) {
  struct Case {
    std::vector<int> codes;
    int result;
  } cases[] = {
      {{1, 3}, 3},   {{3, 1}, 3},   {{3, 2}, 3}, {{1, 2}, 2},    {{9, 3}, 3}, {{3, 9}, 9},   {{255, 1}, 255},
      {{1, 255}, 1}, {{2, 255}, 2}, {{6, 8}, 8}, {{5, 2, 1}, 5}, {{2, 1}, 2}, {{255, 3}, 3}, {{0}, 0},
  };
  // Each case starts from ResetExitCode and applies its codes in order. For example, {5,2,1} keeps
  // 5 and {1,255} keeps 1, but {255,3} ends at 3. Likewise {3,9} ends at 9 while {9,3} ends at 3,
  // so the outcome depends on which pair meets, not on order or size alone.
  for (const Case& c : cases) {
    ResetExitCode();
    for (int code : c.codes) SetExitCode(code);
    EXPECT_EQ(error_state.exit_code, c.result) << testing::PrintToString(c.codes);
  }
}

TEST(FatalExit, EndsWithItsOwnCodeAndDeletesUnfinishedOutputs) {
  // Fixed names: on Windows the death test's child runs this body again and
  // must write where the parent looks.
  std::string unfinished = "fatal-exit-unfinished.bin", finished = "fatal-exit-finished.bin";
  // The names are fixed, so a file left by an earlier run could make the checks below pass or fail
  // for the wrong reason; both are removed first.
  remove(unfinished.c_str());
  remove(finished.c_str());
  // Runs in the death-test child. One output is written and closed, the other is still open when
  // report_read_error ends the process.
  auto fail_midway = [&] {
    TestOps ops;
    File done;
    done.create(finished.c_str(), nullptr);
    done.write("x", 1);
    done.close();
    File open;
    open.create(unfinished.c_str(), nullptr);
    SetExitCode(EXIT_CRC);
    report_read_error("archive.zep");
  };
  // EXIT_CRC was set just before the report, yet the child must exit with EXIT_FATAL. Afterwards
  // the closed file must remain and the open one must be gone.
  EXPECT_EXIT(fail_midway(), testing::ExitedWithCode(EXIT_FATAL), "");
  EXPECT_TRUE(path_exists(finished));
  EXPECT_FALSE(path_exists(unfinished));
  remove(finished.c_str());
}

TEST(FatalExit, SeekFailureEndsQuietlyWithTheFatalCode) {
  // report_seek_error must end the process with EXIT_FATAL; the empty pattern accepts any stderr
  // text.
  EXPECT_EXIT(
      {
        TestOps ops;
        report_seek_error();
      },
      testing::ExitedWithCode(EXIT_FATAL), "");
}

struct ScanCase {
  const char* line;
  const char* tail;
  bool silent;
};

TEST(ScanCommandLine, FindsTheSilentSwitchAndKeepsTheTail) {
  // A quoted program name keeps its spaces, and the tail starts right after the closing quote; an
  // unterminated quote gives an empty tail. A tail of spaces alone becomes empty. -s or /s counts
  // in either case when a space or the end follows, so /sx and a quoted "/s" do not count. A slash
  // starts the switch even inside a word (x/s, setup.exe/s), but a dash does not (x-s).
  const ScanCase cases[] = {
      {"setup.exe", "", false},
      {"\"C:\\My Files\\setup.exe\" -s", " -s", true},
      {"setup.exe /S", " /S", true},
      {"setup.exe /sx", " /sx", false},
      {"setup.exe x-s", " x-s", false},
      {"setup.exe \"/s\"", " \"/s\"", false},
      {"setup.exe x/s", " x/s", true},
      {"setup.exe    ", "", false},
      {"\"C:\\unterminated -s", "", false},
      {"setup.exe/s", "/s", true},
      {"setup.exe -a -s -b", " -a -s -b", true},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.line);
    // script_settings is global; each case starts from the defaults so that a silent flag set by
    // an earlier case cannot carry over.
    script_settings = ScriptSettings{};
    scan_command_line(c.line);
    EXPECT_STREQ(command_tail, c.tail);
    EXPECT_EQ(script_settings.silent_mode == 1, c.silent);
    EXPECT_EQ(script_settings.skip_temp_question, c.silent);
  }
  // A null command line is accepted and leaves an empty tail.
  scan_command_line(nullptr);
  EXPECT_STREQ(command_tail, "");
}

TEST(ScanCommandLine, OverlongTailIsCutNotOverflowed) {
  std::string line = "setup.exe " + std::string(5000, 'a');
  scan_command_line(line.c_str());
  // 5000 characters of tail must be cut to NAME_SIZE - 1, leaving room for the terminating zero in
  // command_tail.
  EXPECT_EQ(strlen(command_tail), size_t(NAME_SIZE - 1));
}

}  // namespace
