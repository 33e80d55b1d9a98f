/*
 * Caches the NT major version; -1 means not yet queried.
 */
#include "platform/system.h"

#include "platform/os.h"

int nt_major_version() {
  static int version = -1;
  if (version < 0) version = os::nt_major_version();
  return version;
}
