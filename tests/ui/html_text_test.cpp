#include "ui/html_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"
#include "ui/dialog_scale.h"
#include "ui/progress.h"

namespace {

const std::string STYLE = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

std::string to_html(const std::string& text) {
  std::string buffer(text.size() * 6 + 256, '\0');
  memcpy(&buffer[0], text.c_str(), text.size() + 1);
  plain_to_html(&buffer[0]);
  return buffer.c_str();
}

std::string take(char* text) {
  std::string result = text ? text : "(null)";
  mem_free(text);
  return result;
}

TEST(HtmlText, ClosingTagsMakeHtml) {
  struct Case {
    const char* text;
    bool html;
  } cases[] = {
      {"<b>x</b>", true},
      {"a</p>", true},
      {"</abcdefghijklmnopq>", true},    // '>' 19 after the '<'
      {"</abcdefghijklmnopqr>", false},  // one further
      {"<b>x", false},
      {"a < / b", false},
      {"</", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_html(c.text), c.html) << c.text;
}

TEST(HtmlText, PlainTextBecomesHtml) {
  EXPECT_EQ(to_html("Hello  world"), STYLE + "Hello &nbsp;world");
  EXPECT_EQ(to_html("A\r\n\r\n\r\nB"), STYLE + "A<br><br>B");
  EXPECT_EQ(to_html("A\r\nB"), STYLE + "A\r\nB");
  // Every blank after the first of a run: the buffer's worst case.
  std::string blanks(100, ' ');
  std::string expected = STYLE + " ";
  for (int i = 1; i < 100; i++) expected += "&nbsp;";
  EXPECT_EQ(to_html(blanks), expected);
}

TEST(HtmlText, HtmlBecomesPlainText) {
  EXPECT_EQ(take(html_to_plain("<b>One</b><br>Two&amp;</p>Three", true)), "One\r\nTwo\r\n\r\nThree");
  EXPECT_EQ(take(html_to_plain(("<STYLE>" + std::string("p{}") + "</style>x").c_str(), true)), "x");
  // A '&' without a ';' close behind it stays.
  EXPECT_EQ(take(html_to_plain("a & b</p>", true)), "a & b\r\n\r\n");
  EXPECT_EQ(take(html_to_plain("a\r\nb  c</p>", true)), "a b c\r\n\r\n");
  // Plain input keeps its line breaks and entities.
  EXPECT_EQ(take(html_to_plain("a\r\nb&amp;", false)), "a\r\nb&amp;");
}

// The plain text is made HTML first and read as HTML again: a single line
// break becomes a blank, a blank line a paragraph break.
TEST(HtmlText, FallbackOfPlainTextJoinsLines) {
  EXPECT_EQ(take(fallback_text("Line1\r\nLine2\r\n\r\nPara")), "Line1 Line2\r\nPara");
  EXPECT_EQ(take(fallback_text("<ul><li>Press <b>Install</b></li></ul>")), "Press Install");
  EXPECT_EQ(take(fallback_text("")), "");
}

TEST(DialogScale, FactorsFromTheTranslation) {
  struct Case {
    const char* text;
    bool scaled;
    int x, y;
  } cases[] = {
      {"", false, 100, 100},        {"120*100", true, 120, 100}, {"100*100", false, 100, 100},
      {"*150", true, 100, 150},     {"150*", true, 150, 100},    {"abc*def", false, 100, 100},
      {"90x*110y", true, 90, 110},  {"0*0", false, 100, 100},    {"120", false, 100, 100},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(parse_scale_factors(c.text, &x, &y), c.scaled) << c.text;
    EXPECT_EQ(x, c.x) << c.text;
    EXPECT_EQ(y, c.y) << c.text;
  }
}

TEST(Progress, PercentOfTheVolume) {
  EXPECT_EQ(percent_of(3000000, 6000000), 49u);  // both shifted by 8 first
  EXPECT_EQ(percent_of(500000, 1000000), 50u);
  EXPECT_EQ(percent_of(5, 0), 0u);
  EXPECT_EQ(percent_of(7, 5), 100u);
  EXPECT_EQ(percent_of(0xFFFFFFFF, 0xFFFFFFFF), 100u);
}

}  // namespace
