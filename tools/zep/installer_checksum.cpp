/*
 * Reads the finished installer back from its first byte in 1 MiB pieces and feeds each piece to
 * the PE checksum. It then writes the 4-byte result at checksum_at and leaves the file positioned
 * at its end.
 */
#include "installer_checksum.h"

#include <vector>

#include "pack/pe_image.h"
#include "platform/file.h"

void write_installer_checksum(File& installer, uint64_t checksum_at) {
  pack::PeChecksum sum(checksum_at);
  std::vector<char> piece(1 << 20);
  installer.seek(0, os::FROM_BEGIN);
  for (i32 got; (got = installer.read(piece.data(), uint32_t(piece.size()))) > 0;) sum.add(piece.data(), size_t(got));
  std::string field(4, '\0');
  pack::put32(field, 0, sum.finish());
  installer.seek(i64(checksum_at), os::FROM_BEGIN);
  installer.write(field.data(), 4);
  installer.seek(0, os::FROM_END);
}
