// The checksum in an installer's headers covers the whole file, archive
// included: it is written once the archive is complete.
#pragma once

#include <cstdint>

class File;

// Reads the written file back and puts its checksum at checksum_at.
void write_installer_checksum(File& installer, uint64_t checksum_at);
