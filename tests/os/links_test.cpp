// Symbolic links and junctions: calls that take a name see the link itself,
// never what it leads to, as Windows shows reparse points.
#include "support/links.h"

#include <gtest/gtest.h>

#include "by_name.h"
#include "support/temp_dir.h"

namespace {

// A folder target is always made, so target_exists matters only for file links.
struct LinkCase {
  const char* kind;
  bool folder;  // leads to a folder
  bool target_exists;
};

const LinkCase LINK_CASES[] = {
    {"file link", false, true},
    {"folder link", true, true},
    {"dangling link", false, false},
};

class OsLinks : public testing::TestWithParam<bool> {};

TEST_P(OsLinks, ShowAsReparsePointsAndGoThemselves) {
  ByName by(GetParam());
  for (const LinkCase& c : LINK_CASES) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    std::string target = dir / "target", link = dir / "link";
    // A file inside the folder target lets the test show that removing the link leaves what it led
    // to intact.
    if (c.folder) {
      ASSERT_TRUE(os::create_directory(target.c_str()));
      ASSERT_TRUE(make_file(target + "\\inside.txt", "kept"));
    } else if (c.target_exists) {
      ASSERT_TRUE(make_file(target, "kept"));
    }
    // GTEST_SKIP leaves the whole test, so the kinds after this one are skipped too.
    if (!make_link(link, target, c.folder)) GTEST_SKIP() << "this system makes no symbolic links here";

    u32 attributes = by.get_attributes(link);
    // For the dangling case the target is missing, so any attributes here must come from the link
    // itself.
    ASSERT_NE(attributes, os::INVALID_ATTRIBUTES) << "a link exists even when it leads nowhere";
    EXPECT_NE(attributes & os::ATTR_REPARSE_POINT, 0u);
    // The directory bit follows the kind the link was made as, so it is clear for a dangling file
    // link.
    EXPECT_EQ((attributes & os::ATTR_DIRECTORY) != 0, c.folder);
    os::FindRecord record{};
    // Searching for the link's exact name, with no wildcard, returns the link's own record.
    ScopedSearch search(by.find_first(link, &record));
    ASSERT_TRUE(search.valid());
    EXPECT_NE(record.attributes & os::ATTR_REPARSE_POINT, 0u);

    // DeleteFile takes a file link, RemoveDirectory a folder link; each refuses the other kind.
    EXPECT_FALSE(c.folder ? by.delete_file(link) : by.remove_directory(link));
    EXPECT_TRUE(c.folder ? by.remove_directory(link) : by.delete_file(link));
    // Once the link's name is gone, the checks below show that its target was left alone.
    EXPECT_EQ(by.get_attributes(link), os::INVALID_ATTRIBUTES);
    if (c.folder) {
      EXPECT_EQ(read_file(target + "/inside.txt"), "kept");
    } else if (c.target_exists) {
      EXPECT_EQ(read_file(target), "kept");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, OsLinks, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Narrow"; });

TEST(OsFinalPath, FollowsEveryLinkOnTheWayAndFailsForADanglingOne) {
  TempDir dir;
  ASSERT_TRUE(os::create_directory((dir / "folder").c_str()));
  ASSERT_TRUE(make_file(dir / "folder\\file.txt", "kept"));
  char expected[NAME_SIZE], found[NAME_SIZE];
  // expected is the final form of the plain path, taken before any link exists.
  ASSERT_TRUE(os::final_path_name((dir / "folder\\file.txt").c_str(), expected, sizeof expected));
  // The file link leads through the folder link, so resolving it follows two links in a row.
  if (!make_link(dir / "folder link", dir / "folder", true) ||
      !make_link(dir / "file link", dir / "folder link\\file.txt", false) ||
      !make_link(dir / "dangling", dir / "none", false))
    GTEST_SKIP() << "this system makes no symbolic links here";
  ASSERT_TRUE(os::final_path_name((dir / "file link").c_str(), found, sizeof found));
  EXPECT_STREQ(found, expected);
  ASSERT_TRUE(os::final_path_name((dir / "folder link\\file.txt").c_str(), found, sizeof found));
  EXPECT_STREQ(found, expected);
  EXPECT_FALSE(os::final_path_name((dir / "dangling").c_str(), found, sizeof found));
  // Four bytes cannot hold the resolved path, so the call must fail.
  EXPECT_FALSE(os::final_path_name((dir / "file link").c_str(), found, 4)) << "too small a buffer";
}

}  // namespace
