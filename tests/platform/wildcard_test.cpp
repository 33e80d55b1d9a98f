/*
 * Checks wildcard_match and mask_matches against tables of mask, name and expected result, and
 * reports each failing row by its mask and name. The first table covers single names: '?' needs
 * exactly one character, case is ignored, and "*." takes a name with no extension but not "a.b".
 * The second covers paths: a folder mask takes what lies beneath it, '\' and '/' are both
 * accepted, and "*" and "docs\*" refuse names beginning "__zep_".
 */
#include "platform/wildcard.h"

#include <gtest/gtest.h>

struct MatchCase {
  const char* mask;
  const char* name;
  bool result;
};

TEST(Wildcard, MatchesDosMasks) {
  const MatchCase cases[] = {
      {"*.*", "README", true},
      {"*.", "README", true},
      {"*.", "a.b", false},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "notes.TXT", true},
      {"a?c", "ac", false},
      {"abc.*", "abc", true},
      {"a**", "a", false},
      {"a*", "a", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.txtx", false},
      {"a?c", "ABC", true},
      {"?", "", false},
      {"*", "", true},
      {"*.*", "", true},
      {"*.", "a.", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*b", "abab", true},
      {"*.t?t", "x.y.txt", true},
      {"", "", true},
      {"", "a", false},
      {"abc", "ab", false},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(wildcard_match(c.mask, c.name), c.result) << c.mask << " " << c.name;
}

TEST(Wildcard, MaskMatchesFoldersAndFiles) {
  const MatchCase cases[] = {
      {"*", "setup\\__ZEP_1.tmp", false},
      {"*", "setup\\readme.txt", true},
      {"docs", "docs\\a\\b.txt", true},
      {"docs\\*.txt", "docs\\sub\\x.txt", true},
      {"docs\\x.txt", "other\\x.txt", false},
      {"DOCS", "docs/a.txt", true},
      {"docs", "docsx\\a.txt", false},
      {"docs\\", "docs\\a.txt", true},
      {"*.txt", "sub\\dir\\a.txt", true},
      {"sub\\*.txt", "other\\sub\\a.txt", false},
      {"s?b\\*.txt", "sub\\a.txt", true},
      {"s?b\\*.txt", "sub\\a.doc", false},
      {"docs\\*", "docs\\__zep_x", false},
      {"*", "__zep_", false},
      {"*", "__zep", true},
      {"docs\\x.txt", "DOCS\\X.TXT", true},
  };
  for (const MatchCase& c : cases) EXPECT_EQ(mask_matches(c.mask, c.name), c.result) << c.mask << " " << c.name;
}
