// The seven standard filters, run natively when a program is recognised by
// its length and CRC32: x86 call addresses (E8, and E8/E9), IA-64 branches,
// delta, RGB image and audio prediction, and the text case escape.
#pragma once

#include "platform/base.h"

enum StdFilterType : u32 {
  STD_NONE = 0,
  STD_X86_CALL = 1,
  STD_X86_CALL_JUMP = 2,
  STD_IA64 = 3,
  STD_RGB = 4,
  STD_AUDIO = 5,
  STD_DELTA = 6,
  STD_TEXT_CASE = 7,
};

// The byte-code length and CRC32 that identify each standard filter, in the
// order they are compared.
struct StdFilterSignature {
  u32 code_length;
  u32 crc;
  StdFilterType type;
};
extern const StdFilterSignature std_filter_signatures[7];

// The type of a program's byte-code, STD_NONE when it is not a standard one.
StdFilterType find_standard_filter(const u8* code, u32 length);

// Blocks at or above these sizes are left alone: the x86 and IA-64 filters
// work in place below the global area, the others write their output right
// after the block.
constexpr u32 STD_IN_PLACE_LIMIT = 0x3C000;
constexpr u32 STD_OUTPUT_AREA_LIMIT = 0x1E000;

// Runs a standard filter on the machine's memory (the block at address 0)
// with its inputs in reg (R4 size, R6 file position, R0/R1 parameters), and
// sets the output fields of the global area. Any other type does nothing.
// Every access stays inside the memory whatever the registers hold.
void run_standard_filter(u32 type, u8* memory, const u32* reg);
