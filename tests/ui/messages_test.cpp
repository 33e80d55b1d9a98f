#include "ui/messages.h"

#include <gtest/gtest.h>

#include "platform/os.h"
#include "support/temp_dir.h"
#include "support/test_ops.h"

namespace {

class TranslationTest : public ::testing::Test {
 protected:
  void TearDown() override { free_translations(); }

  // A program file: some code bytes, the block, then an archive signature.
  void load(const std::string& block, const std::string& after = "") {
    std::string program = std::string(3000, 'c') + block + std::string(1, '\0') + after;
    write_file(path_, program);
    load_translations(path_.c_str());
  }

  TempDir dir_;
  std::string path_ = dir_ / "setup.exe";
};

TEST(LoadMessage, ReturnsStringTableTexts) {
  EXPECT_STREQ(load_message(MSG_CLOSE), "Close");
  EXPECT_STREQ(load_message(MSG_HEADER_CORRUPT), "The file \"%s\" header is corrupt");
  EXPECT_STREQ(load_message(122), "");
}

TEST(LoadMessage, KeepsEightResultsAlive) {
  const char* first = load_message(MSG_CLOSE);
  for (int i = 0; i < 7; i++) load_message(MSG_ERROR);
  EXPECT_STREQ(first, "Close");
  load_message(MSG_ERROR);
  EXPECT_STREQ(first, "Error");
}

TEST_F(TranslationTest, BlockReplacesTextsByKey) {
  load(
      "**"
      "*messages**\n28968711=\"Schlie\\\"\xdf"
      "en\"\n3478d231=\"120*100\"\nnot a line\n");
  EXPECT_STREQ(load_message(MSG_CLOSE),
               "Schlie\"\xdf"
               "en");
  EXPECT_STREQ(load_message(MSG_ERROR), "Error");
  char out[256];
  translate_text("", out, "STARTDLG", '$');
  EXPECT_STREQ(out, "120*100");
}

TEST_F(TranslationTest, LayoutSwitchMirrorsDialogs) {
  load(
      "**"
      "*messages**\r\n50a17ae8=\"RTL\"\r\n");
  EXPECT_TRUE(translations_right_to_left());
}

TEST_F(TranslationTest, BlockAfterTheArchiveIsNeverFound) {
  std::string signature = {'Z', 'e', 'p', '!', 0x1A, 0x07, 0x00};
  load(signature + std::string(100, 'a') +
       "**"
       "*messages**\n28968711=\"Zu\"\n");
  EXPECT_STREQ(load_message(MSG_CLOSE), "Close");
}

TEST_F(TranslationTest, MarkerNeedsTwoLeadingStars) {
  load("*messages***\n28968711=\"Zu\"\n");
  EXPECT_STREQ(load_message(MSG_CLOSE), "Close");
}

TEST_F(TranslationTest, LongTranslationIsCutToTheBuffer) {
  load(
      "**"
      "*messages**\n28968711=\"" +
      std::string(400, 'x') + "\"\n");
  EXPECT_EQ(strlen(load_message(MSG_CLOSE)), 255u);
}

}  // namespace
