// Security descriptors from an archive are checked before any system call reads them.
#include "platform/security.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<u8>;

// Writes v as four little-endian bytes starting at at.
void put4(Bytes& b, size_t at, u32 v) {
  for (int i = 0; i < 4; i++) b[at + size_t(i)] = u8(v >> (8 * i));
}

// Revision 1, self-relative, owner and group Everyone (S-1-1-0) at 20 and 32,
// a DACL with one entry at 44.
Bytes descriptor() {
  // The 20-byte header is followed by owner, group and DACL offsets at 4, 8 and 16. The SACL
  // offset at 12 stays 0, meaning there is none.
  Bytes d(20, 0);
  d[0] = 1;
  d[2] = 0x04;  // DACL present
  d[3] = 0x80;  // self-relative
  put4(d, 4, 20);
  put4(d, 8, 32);
  put4(d, 16, 44);
  // A SID with one sub-authority takes 8 + 4 = 12 bytes, which puts the group at 32 and the DACL
  // at 44.
  const Bytes everyone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  d.insert(d.end(), everyone.begin(), everyone.end());
  d.insert(d.end(), everyone.begin(), everyone.end());
  // ACL: revision 2, size 8 + 20, one entry; the entry: allowed, size 20, mask, SID.
  const Bytes acl = {2, 0, 28, 0, 1, 0, 0, 0, 0, 0, 20, 0, 0xFF, 0x01, 0x1F, 0x00};
  d.insert(d.end(), acl.begin(), acl.end());
  d.insert(d.end(), everyone.begin(), everyone.end());
  // 20 + 12 + 12 + 28 = 72 bytes in all.
  return d;
}

// Each case changes one field of the valid descriptor: byte 33 is the group's sub-authority count,
// 46 the ACL size, 48 the entry count and 54 the entry size. Zero offsets mean absent parts, so a
// bare header is still accepted.
TEST(SecurityDescriptor, OnlyDescriptorsWhoseStructureFitsArePassedOn) {
  struct Case {
    const char* what;
    void (*change)(Bytes&);
    bool fits;
  } cases[] = {
      {"a whole descriptor", [](Bytes&) {}, true},
      {"only the header, nothing it points at",
       [](Bytes& d) { d.resize(20), put4(d, 4, 0), put4(d, 8, 0), put4(d, 16, 0); }, true},
      {"shorter than its header", [](Bytes& d) { d.resize(19); }, false},
      {"empty", [](Bytes& d) { d.clear(); }, false},
      {"not self-relative", [](Bytes& d) { d[3] = 0; }, false},
      {"another revision", [](Bytes& d) { d[0] = 2; }, false},
      {"owner beyond the end", [](Bytes& d) { put4(d, 4, 0x08070606); }, false},
      {"owner inside the header", [](Bytes& d) { put4(d, 4, 4); }, false},
      {"group with too many sub-authorities", [](Bytes& d) { d[33] = 16; }, false},
      {"group cut by the end",
       [](Bytes& d) {
         // The cut at 40 leaves the group at 32 incomplete. The DACL offset is cleared so only the
         // group can be at fault.
         d.resize(40);
         put4(d, 16, 0);
       },
       false},
      {"an ACL larger than what is left", [](Bytes& d) { d[46] = 200; }, false},
      {"an entry larger than its ACL", [](Bytes& d) { d[54] = 40; }, false},
      {"more entries than the ACL holds", [](Bytes& d) { d[48] = 2; }, false},
      {"an entry of size 0", [](Bytes& d) { d[54] = 0; }, false},
  };
  for (const Case& c : cases) {
    // The label names the failing case in any assertion message.
    SCOPED_TRACE(c.what);
    Bytes d = descriptor();
    c.change(d);
    EXPECT_EQ(descriptor_fits(d.data(), u32(d.size())), c.fits);
  }
}

}  // namespace
