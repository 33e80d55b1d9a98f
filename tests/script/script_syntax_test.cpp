// The script's syntax: lines, fields and text blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/os.h"
#include "script/script_reader.h"

namespace {

struct ReadLine {
  std::string keyword, value;
  bool equals;
};

// Every line of text as read_script_line gives them.
std::vector<ReadLine> read_all(const char* text) {
  std::vector<ReadLine> lines;
  static char keyword[SCRIPT_LINE_SIZE], value[SCRIPT_LINE_SIZE];
  bool equals;
  for (const char* p = text; (p = read_script_line(p, keyword, value, &equals));)
    lines.push_back({keyword, value, equals});
  return lines;
}

std::string describe(const std::vector<ReadLine>& lines) {
  std::string out;
  for (const ReadLine& l : lines) out += "[" + l.keyword + (l.equals ? "=" : "") + l.value + "]";
  return out;
}

TEST(ReadScriptLine, EndsLinesAtCrLfCrLfAndNul) {
  struct Case {
    std::string text, lines;
  } cases[] = {
      {"A=1\nB=2", "[A=1][B=2]"},
      {"A=1\r\nB=2\r\n", "[A=1][B=2]"},
      {"A=1\rB=2", "[A=1][=2]"},    // a lone CR takes the next character with it
      {"A=1\r", "[A=1]"},           // a final CR ends the text
      {"A=1\n\nB", "[A=1][][B]"},   // blank lines are lines
      {"A=1\rXB=2", "[A=1][B=2]"},  // the character after a CR goes with it
      {std::string("A=1\0B=2", 7), "[A=1]"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe(read_all(c.text.c_str())), c.lines);
  }
}

TEST(ReadScriptLine, SplitsAtTheFirstEqualsOnlyAndTrimsNothing) {
  struct Case {
    const char* text;
    const char* keyword;
    const char* value;
    bool equals;
  } cases[] = {
      {"Path=C:\\Apps", "Path", "C:\\Apps", true},
      {"Title=a=b", "Title", "a=b", true},
      {"Path = x", "Path ", " x", true},
      {"Silent", "Silent", "", false},
      {"Silent=", "Silent", "", true},
      {"=v", "", "v", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ReadLine> lines = read_all(c.text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].keyword, c.keyword);
    EXPECT_EQ(lines[0].value, c.value);
    EXPECT_EQ(lines[0].equals, c.equals);
  }
}

TEST(ReadScriptLine, ExpandsTheEnvironmentInValuesOnly) {
  os::set_environment_variable("sfxname", "C:\\dl\\setup.exe");
  os::set_environment_variable("ZEP_SCRIPT_TEST", "x");
  std::vector<ReadLine> lines =
      read_all("Setup=%sfxname% /a %ZEP_SCRIPT_TEST%\n%ZEP_SCRIPT_TEST%=1\nText=%NO_SUCH_VAR_ZEP%");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].value, "C:\\dl\\setup.exe /a x");
  EXPECT_EQ(lines[1].keyword, "%ZEP_SCRIPT_TEST%");
  EXPECT_EQ(lines[2].value, "%NO_SUCH_VAR_ZEP%");

  char keyword[SCRIPT_LINE_SIZE], value[SCRIPT_LINE_SIZE];
  bool equals;
  const char* raw = "Setup=%ZEP_SCRIPT_TEST%";
  read_raw_script_line(raw, keyword, value, &equals);
  EXPECT_STREQ(value, "%ZEP_SCRIPT_TEST%");
}

TEST(ReadScriptLine, DropsLinesAndValuesThatDoNotFitWhole) {
  std::string long_value(SCRIPT_LINE_SIZE, 'x');
  std::string text = "Delete=" + long_value + "\nTitle=ok";
  std::vector<ReadLine> lines = read_all(text.c_str());
  ASSERT_EQ(lines.size(), 2u);  // the rest of the long line is not a line of its own
  EXPECT_EQ(lines[0].keyword, "");
  EXPECT_EQ(lines[0].value, "");
  EXPECT_EQ(lines[1].value, "ok");

  // Expansion past the limit: the line goes rather than a cut mask or path.
  os::set_environment_variable("ZEP_SCRIPT_LONG", std::string(3000, 'y').c_str());
  lines = read_all("Delete=%ZEP_SCRIPT_LONG%%ZEP_SCRIPT_LONG%\\*.tmp");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].keyword, "");
}

TEST(SplitScriptField, FollowsTheQuoteRules) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"a ,  \tb", {"a ", "b"}},           // blanks before a comma stay, after it go
      {"  a,b", {"  a", "b"}},             // leading blanks of the first field stay
      {"say \"\"hi\"\"", {"say \"hi\""}},  // a doubled quote is one literal quote
      {"\"a\"\"b\"", {"a\"b"}},
      {"5\" disk", {"5\" disk"}},  // a quote without a partner is a character
      {"\"\",x", {"", "x"}},       // an empty quoted field
      {"\"\"", {""}},
      {"\"\"x", {"\"x"}},  // not an empty field: the pair is a quote
      {"D,\"bin\\app.exe\",,\"My App\",\"Application\"", {"D", "bin\\app.exe", "", "My App", "Application"}},
      {"a,", {"a", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> fields;
    char field[SCRIPT_LINE_SIZE];
    const char* p = c.value[0] ? c.value : nullptr;
    while (p) {
      p = split_script_field(p, field);
      fields.push_back(field);
    }
    EXPECT_EQ(fields, c.fields);
    ScriptFields all;
    split_script_fields(c.value, all);
    EXPECT_EQ(all.count, int(c.fields.size()));
  }
  ScriptFields many;
  split_script_fields("1,2,3,4,5,6,7,8", many);
  EXPECT_EQ(many.count, 8);
  EXPECT_STREQ(many.field[5], "6");
}

TEST(ReadTextBlock, CollectsBetweenBracesTrimmingTrailingBlanks) {
  struct Case {
    const char* text;
    const char* block;
  } cases[] = {
      {"{\n  Hello  \n\n}\nnot this", "  Hello\r\n\r\n"},
      {"{\r\n{\r\nA \r\nB\r\n}", "A\r\nB\r\n"},  // braces only count before text
      {"A\n{\nB", "A\r\n{\r\nB\r\n"},            // to the end of the script
      {"}", ""},
      {"{\n\tx\t \n}", "\tx\t\r\n"},  // only spaces are trimmed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char* block = read_text_block(c.text);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, c.block);
    mem_free(block);
  }
}

TEST(ReadTextBlock, StopsAtItsSize) {
  std::string text = "{\n";
  for (int i = 0; i < 200; i++) text += std::string(999, 'a') + "\n";
  char* block = read_text_block(text.c_str());
  ASSERT_NE(block, nullptr);
  EXPECT_LT(strlen(block), size_t(TEXT_BLOCK_SIZE));
  EXPECT_EQ(strlen(block) % 1001, 0u);  // whole lines only
  mem_free(block);
}

}  // namespace
