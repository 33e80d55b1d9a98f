#pragma once

#include "platform/base.h"

namespace os {

// Unicode code points of CP437 bytes 0x80-0xFF.
extern const u16 cp437_high[128];
// The CP437 byte of a code point, or -1.
int cp437_from_unicode(u32 c);

}  // namespace os
