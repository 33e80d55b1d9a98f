/*
 * Checks load_message's built-in texts and its eight rotating result buffers, then the translation
 * block that load_translations finds in a program file. TranslationTest writes a fake program into
 * a fresh folder for each test, and TearDown frees the loaded translations so one test's texts
 * cannot leak into the next.
 */
#include "ui/messages.h"

#include <gtest/gtest.h>

#include "platform/os.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

class TranslationTest : public ::testing::Test {
 protected:
  void TearDown() override { free_translations(); }

  // A program file: some code bytes, the block, then what follows.
  static std::string program(const std::string& block, const std::string& after = "") {
    // The block sits after 3000 filler bytes and ends at the NUL.
    return std::string(3000, 'c') + block + std::string(1, '\0') + after;
  }
  void load(const std::string& block, const std::string& after = "") {
    write_file(path_, program(block, after));
    load_translations(path_.c_str(), nullptr);
  }

  TempDir dir_;
  std::string path_ = dir_ / "setup.exe";
};

TEST(LoadMessage, ReturnsStringTableTexts) {
  EXPECT_STREQ(load_message(MSG_CLOSE), "Close");
  EXPECT_STREQ(load_message(MSG_HEADER_CORRUPT), "The file \"%s\" header is corrupt");
  // An id with no text gives an empty string, not null.
  EXPECT_STREQ(load_message(122), "");
}

TEST(LoadMessage, KeepsEightResultsAlive) {
  const char* first = load_message(MSG_CLOSE);
  for (int i = 0; i < 7; i++) load_message(MSG_ERROR);
  EXPECT_STREQ(first, "Close");
  // The ninth call reuses the first call's buffer, so first now reads "Error".
  load_message(MSG_ERROR);
  EXPECT_STREQ(first, "Error");
}

TEST_F(TranslationTest, BlockReplacesTextsByKey) {
  load(
      "**"
      "*messages**\n28968711=\"Schlie\\\"\xdf"
      "en\"\n3478d231=\"120*100\"\nnot a line\n");
  // The escaped quote comes back as a plain quote, and the line without '=' is skipped.
  EXPECT_STREQ(load_message(MSG_CLOSE),
               "Schlie\"\xdf"
               "en");
  // A key absent from the block keeps the built-in text.
  EXPECT_STREQ(load_message(MSG_ERROR), "Error");
  char out[256];
  translate_text("", out, "STARTDLG", '$');
  // translate_text gives back the block's second value unchanged.
  EXPECT_STREQ(out, "120*100");
}

TEST_F(TranslationTest, LayoutSwitchMirrorsDialogs) {
  load(
      "**"
      "*messages**\r\n50a17ae8=\"RTL\"\r\n");
  // The "RTL" value under this key switches the layout to right-to-left.
  EXPECT_TRUE(translations_right_to_left());
}

TEST_F(TranslationTest, BlockAfterTheArchiveIsNeverFound) {
  std::string signature = {'Z', 'e', 'p', '!', 0x1A, 0x07, 0x00};
  load(signature + std::string(100, 'a') +
       "**"
       "*messages**\n28968711=\"Zu\"\n");
  // The block lies past the signature, so the built-in text stays.
  EXPECT_STREQ(load_message(MSG_CLOSE), "Close");
}

TEST_F(TranslationTest, MarkerNeedsTwoLeadingStars) {
  load("*messages***\n28968711=\"Zu\"\n");
  // With only one leading star the marker is not recognised.
  EXPECT_STREQ(load_message(MSG_CLOSE), "Close");
}

TEST_F(TranslationTest, ProgramIsReadByItsWideName) {
  // A folder the ANSI code page may lack, where the narrow form holds '?' as Windows gives it.
  wchar temp[NAME_SIZE];
  ASSERT_TRUE(os::ansi_to_wide(dir_.path().c_str(), temp, NAME_SIZE));
  std::u16string folder = std::u16string(temp) + u"\u65E5\u672C\u8A9E \u30D5\u30A9\u30EB\u30C0";
  ASSERT_TRUE(os::create_directory(folder.c_str()));
  std::u16string wide_path = folder + u"\\setup.exe";
  std::string bytes = program(
      "**"
      "*messages**\n28968711=\"Zu\"\n");
  os::Handle file = os::create_file(wide_path.c_str(), os::ACCESS_WRITE, 0, os::CREATE_OR_TRUNCATE, 0);
  ASSERT_NE(file, os::INVALID_HANDLE);
  u32 done = 0;
  EXPECT_TRUE(os::write_file(file, bytes.data(), u32(bytes.size()), &done));
  os::close_handle(file);

  // The narrow path holds '?' in place of the Japanese characters and cannot open the file, so
  // only a read through the wide path yields "Zu".
  load_translations((dir_.path() + "??? ????\\setup.exe").c_str(), wide_path.c_str());
  EXPECT_STREQ(load_message(MSG_CLOSE), "Zu");
}

TEST_F(TranslationTest, LongTranslationIsCutToTheBuffer) {
  load(
      "**"
      "*messages**\n28968711=\"" +
      std::string(400, 'x') + "\"\n");
  // A 400-character value comes back cut to 255 characters.
  EXPECT_EQ(strlen(load_message(MSG_CLOSE)), 255u);
}

}  // namespace
