// The resource writer: what it writes reads back the same, the sections
// behind the resources move with their directory, the headers stay right;
// and, given the cross-built stub, the real program's resources survive.
#include "pack/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pack/icon_resources.h"
#include "pack/pe_image.h"
#include "pack/version_resource.h"

namespace pack {
namespace {

// The three sections lie one 0x1000 page apart in memory. In the file, their raw data follows the
// 0x400 bytes of headers in 0x200-byte pieces at 0x400, 0x600 and 0x800.
constexpr uint32_t TEXT_RVA = 0x1000, RSRC_RVA = 0x2000, RELOC_RVA = 0x3000;
// Contents of .reloc, placed by fixture_image and compared byte for byte after each write, to show
// the block survives its section moving.
const std::string RELOCATIONS = std::string("\x00\x10\x00\x00\x0C\x00\x00\x00\x04\x30\x00\x00", 12);

// A small PE32 GUI image: .text, an empty .rsrc, then .reloc, as the
// toolchain lays out the stub.
std::string fixture_image() {
  // Headers fill 0x400 bytes: the DOS header, the PE signature at 0x80, the COFF header at 0x84,
  // the optional header at 0x98 and the section headers after it.
  std::string b(0x400, '\0');
  b[0] = 'M', b[1] = 'Z';
  put32(b, 0x3C, 0x80);
  b.replace(0x80, 4, std::string("PE\0\0", 4));
  put16(b, 0x84, MACHINE_I386);
  put16(b, 0x86, 3);
  put16(b, 0x94, 224);
  // Optional header fields by offset: magic 0x10B for PE32, section alignment 0x1000, file
  // alignment 0x200, image size 0x4000 ending the .reloc page, header size 0x400, subsystem, and
  // 16 data directories of 8 bytes each from opt+96. The checksum at opt+64 is left zero.
  size_t opt = 0x98;
  put16(b, opt, 0x10B);
  put32(b, opt + 32, 0x1000);
  put32(b, opt + 36, 0x200);
  put32(b, opt + 56, 0x4000);
  put32(b, opt + 60, 0x400);
  put16(b, opt + 68, SUBSYSTEM_WINDOWS_GUI);
  put32(b, opt + 92, 16);
  put32(b, opt + 96 + 8 * DIRECTORY_RESOURCE, RSRC_RVA);
  put32(b, opt + 96 + 8 * DIRECTORY_RESOURCE + 4, 16);
  put32(b, opt + 96 + 8 * DIRECTORY_BASE_RELOCATION, RELOC_RVA);
  put32(b, opt + 96 + 8 * DIRECTORY_BASE_RELOCATION + 4, uint32_t(RELOCATIONS.size()));
  struct {
    const char* name;
    uint32_t rva, size;
  } sections[] = {{".text", TEXT_RVA, 0x10}, {".rsrc", RSRC_RVA, 16}, {".reloc", RELOC_RVA, 12}};
  for (int i = 0; i < 3; i++) {
    // Section headers start right after the 224-byte optional header and take 40 bytes each: the
    // name, then virtual size at +8, address at +12, raw size at +16 and raw offset at +20.
    size_t h = opt + 224 + 40 * size_t(i);
    // Six bytes of the name are copied; for ".text" and ".rsrc" this includes the terminator, and
    // the rest of the header is already zero.
    b.replace(h, 6, std::string(sections[i].name, 6));
    put32(b, h + 8, sections[i].size);
    put32(b, h + 12, sections[i].rva);
    put32(b, h + 16, 0x200);
    put32(b, h + 20, 0x400 + 0x200 * uint32_t(i));
  }
  b += std::string(0x200, '\xC3');                                   // .text
  // Sixteen zero bytes form a resource directory with no entries, matching the directory size of
  // 16.
  b += std::string(0x200, '\0');                                     // an empty resource directory
  b += RELOCATIONS + std::string(0x200 - RELOCATIONS.size(), '\0');  // .reloc
  return b;
}

// Builds a resource with a numbered type and name, language 0x409 unless given, and code page 0.
Resource make(uint16_t type, uint16_t name, const std::string& data, uint16_t language = 0x409) {
  return {{type, {}}, {name, {}}, language, 0, data};
}

std::string relocations_of(const std::string& image) {
  PeImage pe;
  std::string error;
  EXPECT_TRUE(pe.parse(image, error)) << error;
  // File offset of the base relocation directory, or 0 when it does not map, in which case an
  // empty string comes back.
  size_t at = pe.offset_of(pe.directory_rva(DIRECTORY_BASE_RELOCATION), pe.directory_size(DIRECTORY_BASE_RELOCATION));
  return at ? image.substr(at, pe.directory_size(DIRECTORY_BASE_RELOCATION)) : "";
}

TEST(PeResources, WrittenTreesReadBackTheSame) {
  // Type id 0 with a string marks a named type; both resources share it, with differing names and
  // code pages.
  Resource named_type{{0, u"ZEPDATA"}, {0, u"first"}, 0, 1252, "named type and name"};
  Resource named_lower{{0, u"ZEPDATA"}, {0, u"Another"}, 0, 0, "ordered without case"};
  struct Case {
    const char* what;
    std::vector<Resource> resources;
  } cases[] = {
      {"nothing", {}},
      {"one small", {make(RT_MANIFEST_ID, 1, "<assembly/>")}},
      {"languages of one name", {make(6, 7, "en"), make(6, 7, "de", 0x407), make(6, 7, "neutral", 0)}},
      {"named and numbered", {named_type, named_lower, make(RT_BITMAP_ID, 101, std::string(300, 'b'))}},
      // Larger than the old section and the page after it: .reloc moves twice over.
      {"large", {make(RT_BITMAP_ID, 101, std::string(9000, '\x5A')), make(RT_ICON_ID, 1, std::string(70000, 'i'))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = fixture_image();
    std::string error;
    ASSERT_TRUE(write_resources(image, c.resources, error)) << error;
    std::vector<Resource> back;
    ASSERT_TRUE(read_resources(image, back, error)) << error;
    ASSERT_EQ(back.size(), c.resources.size());
    // Each expected resource is matched by type, name and language, since the reader's order need
    // not follow the input's.
    for (const Resource& want : c.resources) {
      bool found = false;
      for (const Resource& got : back)
        if (got.type == want.type && got.name == want.name && got.language == want.language) {
          EXPECT_EQ(got.data, want.data);
          EXPECT_EQ(got.code_page, want.code_page);
          found = true;
        }
      EXPECT_TRUE(found);
    }
    // Types must come back in key_before order.
    for (size_t i = 1; i < back.size(); i++)
      EXPECT_FALSE(key_before(back[i].type, back[i - 1].type)) << "types out of order";

    PeImage pe;
    ASSERT_TRUE(pe.parse(image, error));
    EXPECT_EQ(relocations_of(image), RELOCATIONS);
    const PeSection& rsrc = pe.sections()[1];
    const PeSection& reloc = pe.sections()[2];
    EXPECT_EQ(rsrc.virtual_address, RSRC_RVA);
    // .reloc must follow .rsrc in memory and directly follow it in the file.
    EXPECT_GE(reloc.virtual_address, RSRC_RVA + rsrc.virtual_size);
    EXPECT_EQ(reloc.raw_offset, rsrc.raw_offset + rsrc.raw_size);
    // Nothing may trail the last section.
    EXPECT_EQ(pe.end_of_image(), image.size());
    size_t opt = 0x98;
    // The image size is the end of .reloc rounded up to 0x1000; for example, .reloc at 0x3000
    // holding 12 bytes gives 0x4000.
    EXPECT_EQ(get32(image, opt + 56), (reloc.virtual_address + reloc.virtual_size + 0xFFF) / 0x1000 * 0x1000);
    // The checksum field must hold the correct, nonzero sum of the rewritten image.
    EXPECT_EQ(get32(image, opt + 64), pe_checksum(image, opt + 64));
    EXPECT_NE(get32(image, opt + 64), 0u);
  }
}

TEST(PeResources, DamagedTreesAreRefused) {
  std::string image = fixture_image();
  std::string error;
  ASSERT_TRUE(write_resources(image, {make(RT_MANIFEST_ID, 1, "x")}, error));
  PeImage pe;
  ASSERT_TRUE(pe.parse(image, error));
  // File offset of the root directory: a 16-byte header with the id-entry count at +14, then
  // 8-byte entries each holding a name or id and an offset.
  size_t base = pe.offset_of(RSRC_RVA, 16);
  // Each case overwrites one field of the written tree's single entry. They give a huge id count,
  // a subdirectory offset (high bit set) far past the section, an offset without the high bit
  // where the type level needs a subdirectory, and a name pointer outside the section.
  struct Case {
    const char* what;
    size_t at, width;
    uint32_t value;
  } cases[] = {
      {"too many entries", base + 14, 2, 0xFFFF},
      {"subdirectory outside", base + 16 + 4, 4, 0x80000000u | 0xFFFF0},
      {"data where a directory belongs", base + 16 + 4, 4, 0x10},
      {"name text outside", base + 16, 4, 0x80000000u | 0xFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy, so only one field is wrong at a time.
    std::string damaged = image;
    if (c.width == 4)
      put32(damaged, c.at, c.value);
    else
      put16(damaged, c.at, c.value);
    std::vector<Resource> back;
    EXPECT_FALSE(read_resources(damaged, back, error));
  }
  std::vector<Resource> back;
  for (const std::string& not_a_program : {std::string("plain text, not a program"), std::string(64, 'M')})
    EXPECT_FALSE(read_resources(not_a_program, back, error));
}

// An icon file of two images: 16x16 and 32x32.
std::string icon_file() {
  // The icon directory is a 6-byte header with type 1 and count 2, then one 16-byte entry per
  // image giving width, height, planes, bit count, size and file offset.
  std::string ico(6 + 2 * 16, '\0');
  put16(ico, 2, 1);
  put16(ico, 4, 2);
  std::string images[] = {std::string(40, '1'), std::string(72, '2')};
  // Image data starts after the 38-byte directory, so the first image is at 38 and the second at
  // 78.
  uint32_t offset = uint32_t(ico.size());
  for (int i = 0; i < 2; i++) {
    size_t e = 6 + 16 * size_t(i);
    // 16 << i gives 16, then 32, for both width and height.
    ico[e] = ico[e + 1] = char(16 << i);
    put16(ico, e + 4, 1);
    put16(ico, e + 6, 32);
    put32(ico, e + 8, uint32_t(images[i].size()));
    put32(ico, e + 12, offset);
    offset += uint32_t(images[i].size());
  }
  return ico + images[0] + images[1];
}

TEST(PeResources, IconGroupIsReplacedWithItsImages) {
  // The old group has one 14-byte entry whose id at +12 points to icon 5.
  std::string old_group(6 + 14, '\0');
  put16(old_group, 2, 1);
  put16(old_group, 4, 1);
  put16(old_group, 6 + 12, 5);
  std::vector<Resource> list = {make(RT_GROUP_ICON_ID, 100, old_group), make(RT_ICON_ID, 5, "old image"),
                                make(RT_ICON_ID, 9, "another group's image"), make(RT_MANIFEST_ID, 1, "m")};
  std::string error;
  ASSERT_TRUE(replace_icon_group(list, 100, icon_file(), error)) << error;
  // Icon 5, used only by the replaced group, is removed, while icon 9 and the manifest stay.
  EXPECT_EQ(find_resource(list, RT_ICON_ID, 5), nullptr);
  ASSERT_NE(find_resource(list, RT_ICON_ID, 9), nullptr);
  ASSERT_NE(find_resource(list, RT_MANIFEST_ID, 1), nullptr);
  const Resource* group = find_resource(list, RT_GROUP_ICON_ID, 100);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->data.size(), 6u + 2 * 14);
  EXPECT_EQ(get16(group->data, 4), 2);
  for (int i = 0; i < 2; i++) {
    // Each 14-byte group entry gives its image's size at +8 and id at +12.
    uint16_t id = get16(group->data, 6 + 14 * size_t(i) + 12);
    const Resource* image = find_resource(list, RT_ICON_ID, id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data, std::string(i ? 72 : 40, char('1' + i)));
    EXPECT_EQ(get32(group->data, 6 + 14 * size_t(i) + 8), image->data.size());
    // New images take ids above every existing icon id, here above 9.
    EXPECT_GT(id, 9);
  }
  // A non-icon, a file cut inside the directory entries (30 < 38) and one cut inside the first
  // image (60 < 78) must each be refused.
  for (const std::string& bad : {std::string("not an icon"), icon_file().substr(0, 30), icon_file().substr(0, 60)})
    EXPECT_FALSE(replace_icon_group(list, 100, bad, error));
}

TEST(PeResources, BitmapLosesItsFileHeader) {
  // A 14-byte file header ("BM" and 12 zeros), then a 40-byte info header whose first byte holds
  // its size, then the pixel bytes.
  std::string bmp = "BM" + std::string(12, '\0') + std::string(1, '\x28') + std::string(39, '\0') + "pixels";
  std::vector<Resource> list = {make(RT_BITMAP_ID, 101, "old", 0)};
  std::string error;
  ASSERT_TRUE(replace_bitmap(list, 101, bmp, error)) << error;
  ASSERT_EQ(list.size(), 1u);
  // The resource keeps everything after the 14-byte file header, and the existing entry's language
  // 0 is kept.
  EXPECT_EQ(list[0].data, bmp.substr(14));
  EXPECT_EQ(list[0].language, 0);
  // Data that does not start with a bitmap file header is refused.
  EXPECT_FALSE(replace_bitmap(list, 101, "GIF89a" + std::string(60, '\0'), error));
}

TEST(PeResources, ChecksumInPiecesOfAnySizeIsTheWholeFilesChecksum) {
  // fixture_image is 0xA00 = 2560 bytes, so 2560 + 1001 = 3561, an odd length that leaves a final
  // lone byte.
  std::string data = fixture_image() + std::string(1001, '\x7F');  // odd length
  // Every seventh byte is changed so the sum depends on the content.
  for (size_t i = 0; i < data.size(); i += 7) data[i] = char(i * 131);
  const size_t checksum_at = 0x98 + 64;
  // Pieces of 1, 3 and 7 bytes split 16-bit words across add calls, and 4096 takes the whole file
  // in one piece.
  for (size_t piece : {1, 2, 3, 7, 4096}) {
    SCOPED_TRACE(piece);
    PeChecksum sum(checksum_at);
    for (size_t at = 0; at < data.size(); at += piece) sum.add(data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(sum.finish(), pe_checksum(data, checksum_at));
  }
  // The field itself counts as zero, whatever it holds.
  std::string other = data;
  put32(other, checksum_at, 0xDEADBEEF);
  EXPECT_EQ(pe_checksum(other, checksum_at), pe_checksum(data, checksum_at));
  // Moving the field shows that the changed bytes do count when they lie outside it.
  EXPECT_NE(pe_checksum(other, checksum_at + 8), pe_checksum(data, checksum_at + 8));
}

std::string read_file(const char* path) {
  // Reads the whole file in binary mode; an unreadable path yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cross-built stub's resources, as the resource compiler wrote them.
TEST(PeResources, RealStubKeepsItsResourcesAndTakesNewTexts) {
  const char* stub = std::getenv("ZEP_STUB");
  // Skipped unless the environment names a stub file.
  if (!stub || !*stub) GTEST_SKIP() << "no cross-built stub";
  std::string image = read_file(stub);
  // The linker's checksum: an independent reckoning of the same sum.
  EXPECT_EQ(get32(image, size_t(pe_checksum_offset(image))), pe_checksum(image, size_t(pe_checksum_offset(image))));
  std::vector<Resource> before, after;
  std::string error;
  ASSERT_TRUE(read_resources(image, before, error)) << error;
  for (uint16_t type : {RT_GROUP_ICON_ID, RT_VERSION_ID, RT_MANIFEST_ID})
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const Resource& r) { return r.type.id == type; }));
  const Resource* version = find_resource(before, RT_VERSION_ID, 1);
  ASSERT_NE(version, nullptr);
  VersionBlock root;
  ASSERT_TRUE(parse_version(version->data, root));
  EXPECT_EQ(version_text(root, u"ProductName"), u"Zepora SFX");
  // An untouched version tree must rebuild to the same bytes.
  EXPECT_EQ(build_version(root), version->data) << "an unchanged version resource is written as it was";

  // Setting FileVersion also updates the fixed version numbers, checked at the end: 2.5 is packed
  // as (2<<16)|5 at offset 8, and 17.9 as (17<<16)|9 at offset 12.
  ASSERT_TRUE(set_version_text(root, u"FileVersion", u"2.5.17.9 beta", error)) << error;
  ASSERT_TRUE(set_version_text(root, u"CompanyName", u"Example Ltd", error));
  ASSERT_TRUE(set_version_text(root, u"Comments", u"new key", error));
  // This ProductVersion text must be refused.
  EXPECT_FALSE(set_version_text(root, u"ProductVersion", u"beta", error));
  std::vector<Resource> changed = before;
  // Only the version resource changes; the others are written back as they were read.
  for (Resource& r : changed)
    if (r.type.id == RT_VERSION_ID) r.data = build_version(root);
  ASSERT_TRUE(write_resources(image, changed, error)) << error;
  ASSERT_TRUE(read_resources(image, after, error)) << error;
  ASSERT_EQ(after.size(), before.size());
  // The writer keeps the resources in the reader's order, with the same types and data.
  for (size_t i = 0; i < after.size(); i++) {
    EXPECT_EQ(after[i].type, changed[i].type);
    EXPECT_EQ(after[i].data, changed[i].data);
  }
  VersionBlock back;
  ASSERT_TRUE(parse_version(find_resource(after, RT_VERSION_ID, 1)->data, back));
  EXPECT_EQ(version_text(back, u"CompanyName"), u"Example Ltd");
  EXPECT_EQ(version_text(back, u"Comments"), u"new key");
  EXPECT_EQ(get32(back.value, 8), (2u << 16) | 5u);
  EXPECT_EQ(get32(back.value, 12), (17u << 16) | 9u);
}

}  // namespace
}  // namespace pack
