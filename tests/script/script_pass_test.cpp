// The passes: which command acts when, and the settings they leave.
#include "script/script_pass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/user_ops.h"
#include "script/destination.h"
#include "script/script_dialog.h"
#include "script/script_reader.h"
#include "script/settings.h"
#include "script/temp_folder.h"
#include "script_test_support.h"
#include "support/temp_dir.h"

namespace {

// Every pass, in the order listed; the loops below expect the flag commands to act the same way in
// each.
const ScriptPass ALL_PASSES[] = {PASS_FLAGS,       PASS_DISPLAY, PASS_LICENSE,      PASS_TEMP_FOLDER,
                                 PASS_PRE_EXTRACT, PASS_CLEANUP, PASS_POST_EXTRACT, PASS_SETUP};

// The script settings and break_state are globals, so each test starts and ends with them reset.
class ScriptPassTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_script_settings();
    break_state = 0;
  }
  void TearDown() override {
    reset_script_settings();
    break_state = 0;
  }
};

// silent is the expected silent_mode, and always and never are the expected overwrite flags.
// by_switch presets silent mode 1 as though it came from the command line.
TEST_F(ScriptPassTest, SilentAndOverwriteActInEveryPass) {
  struct Case {
    const char* script;
    bool by_switch;
    int silent;
    bool always, never;
  } cases[] = {
      {"Silent", false, 2, false, false},
      {"Silent=0", false, 0, false, false},
      {"silent=1\nSilent=3", false, 3, false, false},  // the last line decides
      {"Silent=2", true, 1, false, false},             // the switch's 1 is final
      {"Silent=1\nSilent=0", false, 0, false, false},  // a script's own 1 is not
      {"TempMode\nSilent=0", false, 0, false, false},
      {"Silent=0\nTempMode", false, 2, false, false},
      {"Overwrite", false, 0, true, false},
      {"Overwrite=2", false, 0, false, true},
      {"Overwrite=2\nOverwrite=1", false, 0, true, false},
      {"Overwrite=1\nOverwrite=0", false, 0, false, false},
      {"Overwrite=2\nOverwrite=x", false, 0, false, true},  // other characters change nothing
      {"Overwrite = 1", false, 0, false, false},            // keyword "Overwrite ": no command
  };
  for (const Case& c : cases) {
    for (ScriptPass pass : ALL_PASSES) {
      if (pass == PASS_TEMP_FOLDER && strstr(c.script, "TempMode")) continue;  // asks; covered below
      SCOPED_TRACE(std::string(c.script) + " in pass " + std::to_string(pass));
      // Reset on every pass, because run_script_pass changes global settings that the next pass
      // would otherwise inherit.
      reset_script_settings();
      if (c.by_switch) {
        script_settings.silent_mode = 1;
        script_settings.silent_switch = true;
      }
      RecordingDialog dialog;
      run_script_pass(&dialog, c.script, pass);
      int expected_silent = c.silent;
      // TempMode raises 0 to 2 only in PASS_FLAGS.
      if (pass != PASS_FLAGS && strstr(c.script, "Silent=0\nTempMode")) expected_silent = 0;
      EXPECT_EQ(script_settings.silent_mode, expected_silent);
      EXPECT_EQ(script_settings.overwrite_always, c.always);
      EXPECT_EQ(script_settings.overwrite_never, c.never);
    }
  }
}

// Only PASS_DISPLAY should set the caption and join the two Text lines with "<br>", the lower-case
// "text" included. SavePath should act only in PASS_FLAGS, and ExtSign and Unknown should leave no
// trace.
TEST_F(ScriptPassTest, DisplayCommandsActOnlyInTheirPass) {
  const char* script =
      "Title=Welcome\n"
      "Text=<b>A</b>\n"
      "text=B\n"
      "SavePath\n"
      "ExtSign=whatever\n"
      "Unknown=1\n";
  for (ScriptPass pass : ALL_PASSES) {
    SCOPED_TRACE(pass);
    reset_script_settings();
    RecordingDialog dialog;
    run_script_pass(&dialog, script, pass);
    bool display = pass == PASS_DISPLAY;
    EXPECT_EQ(dialog.caption, display ? "Welcome" : "");
    // script_text stays null when no Text command ran, so a null pointer is read as empty.
    EXPECT_STREQ(script_settings.script_text ? script_settings.script_text : "", display ? "<b>A</b><br>B" : "");
    EXPECT_EQ(script_settings.save_path_enabled, pass == PASS_FLAGS);
  }
}

// The block after Text is taken as text with CRLF line ends and trailing spaces cut. Its
// "Title=Inside" line still sets the caption, and the later "Text=after" is appended after "<br>".
TEST_F(ScriptPassTest, TextBlocksAreReadAndTheirLinesStillActAsCommands) {
  RecordingDialog dialog;
  run_script_pass(&dialog, "Text\n{\n  Hello  \nTitle=Inside\n}\nText=after", PASS_DISPLAY);
  EXPECT_STREQ(script_settings.script_text, "  Hello\r\nTitle=Inside\r\n<br>after");
  EXPECT_EQ(dialog.caption, "Inside");

  // License takes the block whether or not its line has '='; the value is the caption.
  RecordingDialog license;
  // The second License block replaces the first. The caption keeps "Terms" because the bare
  // License line has no value.
  run_script_pass(&license, "License=Terms\n{\nAgree?\n}\nLicense\n{\nSecond\n}", PASS_LICENSE);
  EXPECT_STREQ(script_settings.license_text, "Second\r\n");
  EXPECT_EQ(license.caption, "Terms");
}

// Neither a null script nor an empty one may change the settings or the dialog.
TEST_F(ScriptPassTest, NullOrEmptyScriptRunsNothing) {
  RecordingDialog dialog;
  run_script_pass(&dialog, nullptr, PASS_DISPLAY);
  run_script_pass(&dialog, "", PASS_FLAGS);
  EXPECT_EQ(script_settings.silent_mode, 0);
  EXPECT_EQ(dialog.caption, "");
}

// A ".\" value gives a relative path. A plain name is joined to Program Files with one '\',
// whether or not that folder already ends in one. Quotes are stripped, and a value starting with
// '\' or a drive letter stays as written.
TEST_F(ScriptPassTest, PathFormsResolve) {
  struct Case {
    const char* value;
    const char* program_files;
    const char* result;
  } cases[] = {
      {".\\sub", "C:\\Program Files", "sub"},
      {"MyApp", "C:\\Program Files", "C:\\Program Files\\MyApp"},
      {"MyApp", "C:\\Program Files\\", "C:\\Program Files\\MyApp"},
      {"MyApp", nullptr, "MyApp"},  // the registry unreadable: the value alone
      {"\"C:\\My App\"", "C:\\Program Files", "C:\\My App"},
      {"\\Apps", "C:\\Program Files", "\\Apps"},
      {"D:Apps", "C:\\Program Files", "D:Apps"},
      {"\"My App\"", "C:\\PF", "C:\\PF\\My App"},
      {"", "C:\\PF", "C:\\PF\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char out[NAME_SIZE];
    ASSERT_TRUE(resolve_destination(c.value, c.program_files, out));
    EXPECT_STREQ(out, c.result);
  }
  // A join that would not fit is refused, never cut.
  char out[NAME_SIZE];
  // Joining NAME_SIZE - 10 characters, a '\' and ten digits gives NAME_SIZE + 1 characters, which
  // cannot fit in out.
  std::string folder(NAME_SIZE - 10, 'p');
  EXPECT_FALSE(resolve_destination("0123456789", folder.c_str(), out));
  // With no Program Files folder the value alone is used, and NAME_SIZE characters leave no room
  // for the terminator.
  EXPECT_FALSE(resolve_destination(std::string(NAME_SIZE, 'v').c_str(), nullptr, out));
}

// Each Path line adds its resolved value as a choice, in order, and the last one sets both the
// destination field and default_path.
TEST_F(ScriptPassTest, PathSetsTheDestinationFieldAndItsChoices) {
  RecordingDialog dialog;
  run_script_pass(&dialog, "Path=.\\sub\npath=\"D:\\Tool\"", PASS_DISPLAY);
  EXPECT_EQ(dialog.destination, "D:\\Tool");
  EXPECT_STREQ(script_settings.default_path, "D:\\Tool");
  EXPECT_EQ(dialog.choices, (std::vector<std::string>{"sub", "D:\\Tool"}));
}

// Each ':', '\' or '/' becomes '%', so "C:\" turns into "C%%".
TEST_F(ScriptPassTest, RegistryValueNamesReplaceSeparators) {
  char name[NAME_SIZE];
  registry_value_name("C:\\Program Files\\Tool", name);
  EXPECT_STREQ(name, "C%%Program Files%Tool");
  registry_value_name("\\\\srv/share", name);
  EXPECT_STREQ(name, "%%srv%share");
}

// The value splits into question and title at a comma outside quotes, or else at '@'.
// unescape_message then turns "\n" into a newline and "\\" into one backslash, and leaves other
// escapes such as "\t" alone.
TEST_F(ScriptPassTest, TempModeQuestionSplitsAtCommaOrAt) {
  struct Case {
    const char* value;
    const char* question;
    const char* title;
  } cases[] = {
      {"Install now?\\nReally,Setup", "Install now?\nReally", "Setup"},
      {"Proceed?@Setup", "Proceed?", "Setup"},
      {"a@b,c", "a@b", "c"},           // a comma wins over '@'
      {"Proceed?@", "Proceed?@", ""},  // nothing after '@': the fields
      {"\"x, y\",T", "x, y", "T"},
      {"Path \\\\ here\\t", "Path \\ here\\t", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char question[SCRIPT_LINE_SIZE], title[SCRIPT_LINE_SIZE];
    split_temp_question(c.value, question, title);
    unescape_message(question);
    EXPECT_STREQ(question, c.question);
    EXPECT_STREQ(title, c.title);
  }
}

// ZepSFX0 is already taken by a file, so the temp-folder pass picks ZepSFX1 and asks the question
// with the text after '@' as its title. A "no" answer then sets temp_mode_declined and break_state
// to 1, and ends the dialog with 1.
TEST_F(ScriptPassTest, TempModeChoosesAFreeFolderAndAsks) {
  TempDir temp;
  TemporaryFolderAt temporary(temp.path());
  write_file(temp / "ZepSFX0", "taken");
  RecordingDialog dialog;
  const char* script = "TempMode=Go?@Setup";
  // In PASS_FLAGS, TempMode only sets temp_mode and raises silent_mode to 2; choosing the folder
  // and asking wait for PASS_TEMP_FOLDER.
  run_script_pass(&dialog, script, PASS_FLAGS);
  EXPECT_TRUE(script_settings.temp_mode);
  EXPECT_EQ(script_settings.silent_mode, 2);
  run_script_pass(&dialog, script, PASS_TEMP_FOLDER);
  EXPECT_EQ(dialog.destination, temp / "ZepSFX1");
  EXPECT_FALSE(path_exists(temp / "ZepSFX1"));  // chosen, not yet created
  EXPECT_EQ(dialog.questions, std::vector<std::string>{"Go?|Setup"});
  EXPECT_EQ(break_state, 0);

  dialog.answer = false;
  run_script_pass(&dialog, script, PASS_TEMP_FOLDER);
  EXPECT_TRUE(script_settings.temp_mode_declined);
  EXPECT_EQ(break_state, 1);
  EXPECT_EQ(dialog.ended, 1);

  // The command-line switch skips the question.
  reset_script_settings();
  break_state = 0;
  script_settings.skip_temp_question = true;
  RecordingDialog silent;
  run_script_pass(&silent, script, PASS_TEMP_FOLDER);
  EXPECT_TRUE(silent.questions.empty());
}

// create_temp_folder passes over the existing ZepSFX0 and makes ZepSFX1. remove_temp_folder then
// deletes ZepSFX1 with its contents, even though it is the current folder, and leaves ZepSFX0
// alone.
TEST_F(ScriptPassTest, OnlyTheTemporaryFolderThisRunCreatedIsRemoved) {
  CurrentFolderGuard current;
  TempDir temp;
  TemporaryFolderAt temporary(temp.path());
  ASSERT_TRUE(os::create_directory((temp / "ZepSFX0").c_str()));
  write_file(temp / "ZepSFX0/kept.txt", "someone else's");
  char folder[NAME_SIZE];
  ASSERT_TRUE(create_temp_folder(folder));
  EXPECT_EQ(std::string(folder), temp / "ZepSFX1");
  write_file(std::string(folder) + "/setup.exe", "x");
  ASSERT_TRUE(os::set_current_directory(folder));
  remove_temp_folder();
  EXPECT_FALSE(path_exists(temp / "ZepSFX1"));
  EXPECT_TRUE(path_exists(temp / "ZepSFX0/kept.txt"));

  // Nothing created (declined, or the destination could not be made): the
  // current folder stays, whatever its name.
  ASSERT_TRUE(os::set_current_directory((temp / "ZepSFX0").c_str()));
  script_settings.temp_mode = true;
  remove_temp_folder();
  EXPECT_TRUE(path_exists(temp / "ZepSFX0/kept.txt"));

  ASSERT_TRUE(create_temp_folder(folder));
  // Even a folder that create_temp_folder made is kept once temp_mode_declined is set.
  script_settings.temp_mode_declined = true;
  remove_temp_folder();
  EXPECT_TRUE(path_exists(folder));
}

}  // namespace
