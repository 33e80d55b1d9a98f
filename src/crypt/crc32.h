// CRC-32 (reflected polynomial 0xEDB88320). The register update applies no
// start value and no final complement: callers start at 0xFFFFFFFF and
// compare complements.
#pragma once

#include "platform/base.h"

extern u32 crc_table[256];

void build_crc_table();
u32 crc32_update(u32 crc, const void* data, size_t size);
