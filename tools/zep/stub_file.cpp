/*
 * Locates the installer stub and checks that it can carry a new archive. find_stub builds a list
 * of candidate paths from --stub, ZEP_STUB or zep's own folder, and reads the first that exists
 * into a StubFile. check_stub refuses a stub that already holds the archive signature. It takes an
 * ELF stub as it is and otherwise marks the stub as Windows. A Windows stub must be a GUI PE image
 * with no signature, nothing appended but the translation block, and a version resource with the
 * expected product name.
 */
#include "stub_file.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "archive/format.h"
#include "pack/pe_image.h"
#include "pack/pe_resources.h"
#include "pack/version_resource.h"
#include "whole_file.h"

namespace {

// The version resource's product name that only our stub carries.
const char16_t STUB_PRODUCT_NAME[] = u"Zepora SFX";
const char TRANSLATION_BLOCK[] = "***messages**";

std::string folder_of_zep() {
  char path[PATH_MAX];
  // readlink writes no terminator, so only n bytes are taken; the folder keeps its trailing '/',
  // and a path without one gives "".
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string self(path, size_t(n));
  return self.substr(0, self.rfind('/') + 1);
}

bool holds_archive(const std::string& bytes) {
  u8 sig[zep::SIGNATURE_SIZE];
  zep::signature(sig);
  // The signature anywhere in the file counts, not only at its end.
  return bytes.find(std::string(reinterpret_cast<const char*>(sig), sizeof sig)) != std::string::npos;
}

bool refuse(std::string& error, const StubFile& stub, const std::string& reason) {
  error = "the stub " + stub.path + " " + reason;
  return false;
}

}  // namespace

bool find_stub(const std::string& given, StubFile& stub, std::string& error) {
  std::vector<std::pair<std::string, std::string>> places;
  if (!given.empty()) {
    places.push_back({given, "given with --stub"});
  } else if (const char* from_environment = std::getenv("ZEP_STUB"); from_environment && *from_environment) {
    places.push_back({from_environment, "from ZEP_STUB"});
  } else {
    std::string folder = folder_of_zep();
    if (!folder.empty()) {
      places.push_back({folder + "zepsfx.exe", "beside zep"});
      places.push_back({folder + "../lib/zepora/zepsfx.exe", "installed with zep"});
    }
#ifdef ZEP_BUILD_TREE_STUB
    places.push_back({ZEP_BUILD_TREE_STUB, "in the build tree"});
#endif
  }
  for (const auto& place : places)
    if (access(place.first.c_str(), F_OK) == 0 || places.size() == 1) {
      stub.path = place.first;
      stub.where = place.second;
      if (read_whole_file(stub.path, stub.bytes)) return true;
      error = "cannot read the stub " + stub.path;
      return false;
    }
  error = "no installer stub: none beside zep, in ../lib/zepora or in the build tree; give --stub or set ZEP_STUB";
  return false;
}

bool check_stub(StubFile& stub, std::string& error) {
  const std::string& b = stub.bytes;
  // This runs before the ELF test, so a host stub that holds an archive is refused too.
  if (holds_archive(b)) return refuse(error, stub, "already holds an archive: use the stub as built, not an installer");
  if (b.compare(0, 4,
                "\x7F"
                "ELF") == 0) {
    stub.is_windows = false;
    return true;
  }
  stub.is_windows = true;
  pack::PeImage pe;
  std::string reason;
  if (!pe.parse(b, reason)) return refuse(error, stub, "is " + reason);
  if (pe.subsystem() != pack::SUBSYSTEM_WINDOWS_GUI) return refuse(error, stub, "is not a Windows GUI program");
  // A nonzero security directory means the image carries a signature.
  if (pe.directory_size(pack::DIRECTORY_SECURITY) != 0)
    return refuse(error, stub, "is signed: build the installer from the unsigned stub, then sign the installer");
  // A translation block for the dialogs is the only thing a stub may carry behind its image.
  uint64_t image_end = pe.end_of_image();
  // The marker is compared without its terminating zero.
  if (image_end < b.size() && b.compare(image_end, sizeof TRANSLATION_BLOCK - 1, TRANSLATION_BLOCK) != 0)
    return refuse(error, stub, "has data appended after the program");
  std::vector<pack::Resource> resources;
  pack::VersionBlock version;
  const pack::Resource* found = nullptr;
  // Reading the resources, finding the version resource with ID 1, parsing it and matching its
  // product name must all succeed; any failure gives the same message.
  if (!pack::read_resources(b, resources, reason) ||
      !(found = pack::find_resource(resources, pack::RT_VERSION_ID, 1)) || !pack::parse_version(found->data, version) ||
      pack::version_text(version, u"ProductName") != STUB_PRODUCT_NAME)
    return refuse(error, stub, "is not a Zepora installer stub");
  return true;
}
