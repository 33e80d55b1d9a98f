/*
 * Parses filter byte-code through BodyBits: read_vm_number decodes the variable-length numbers
 * also used by filter records, decode_operand reads one operand, and vm_prepare checks the XOR
 * byte, tries the standard filters, then reads optional static data and commands until the code's
 * bytes run out. Jump operands become command indexes as each command is added, so they depend on
 * the commands pushed before them.
 */
#include "unpack/filter_program.h"

#include "unpack/std_filters.h"

using namespace vm;

u32 read_vm_number(BodyBits& in) {
  // The top two bits choose the form, and each case consumes the prefix together with its payload:
  // 0x1400 (00 0101) gives 5 after 6 bits.
  u32 v = in.peek16();
  switch (v & 0xC000) {
    case 0:
      in.skip_bits(6);
      return (v >> 10) & 0x0F;
    case 0x4000:
      // Four zero bits after the prefix 01 mark the other 8-bit form, so 14 bits go: 01 0000
      // 10101010 gives 0xFFFFFFAA.
      if ((v & 0x3C00) == 0) {
        in.skip_bits(14);
        return 0xFFFFFF00 | ((v >> 2) & 0xFF);
      }
      in.skip_bits(10);
      return (v >> 6) & 0xFF;
    case 0x8000:
      in.skip_bits(2);
      return in.read_bits(16);
    default: {
      in.skip_bits(2);
      u32 high = in.read_bits(16);
      return high << 16 | in.read_bits(16);
    }
  }
}

namespace {

// Operand count and byte-mode bit of each opcode, from the instruction table.
struct OpcodeShape {
  u8 operands;
  bool byte_mode;
};
constexpr OpcodeShape shapes[OPCODE_COUNT] = {
    {2, true},  {2, true},  {2, true},  {2, true},  {1, false}, {1, false}, {1, true},  {1, true},
    {1, false}, {2, true},  {2, true},  {2, true},  {2, true},  {1, false}, {1, false}, {1, false},
    {1, false}, {1, false}, {1, false}, {1, false}, {1, false}, {1, false}, {0, false}, {1, true},
    {2, true},  {2, true},  {2, true},  {1, true},  {0, false}, {0, false}, {0, false}, {0, false},
    {2, false}, {2, false}, {2, true},  {2, true},  {2, true},  {2, true},  {2, true},  {0, false},
};

bool has_relative_target(u32 opcode) {
  return opcode == JZ || opcode == JNZ || opcode == JMP || (opcode >= JS && opcode <= JAE) || opcode == CALL;
}

void decode_operand(BodyBits& in, bool byte_mode, VmOperand& op) {
  u32 v = in.peek16();
  // A set top bit carries a register in the next 3 bits; otherwise 00 is an immediate, 010 a
  // register's memory, 0110 a register's memory plus a number, and 0111 an absolute address.
  if (v & 0x8000) {
    op.kind = VmOperand::REG;
    op.reg = u8((v >> 12) & 7);
    in.skip_bits(4);
  } else if ((v & 0xC000) == 0) {
    op.kind = VmOperand::IMM;
    in.skip_bits(2);
    op.value = byte_mode ? in.read_bits(8) : read_vm_number(in);
  } else if ((v & 0x2000) == 0) {
    op.kind = VmOperand::MEM_REG;
    op.reg = u8((v >> 10) & 7);
    in.skip_bits(6);
  } else if ((v & 0x1000) == 0) {
    op.kind = VmOperand::MEM_REG;
    op.reg = u8((v >> 9) & 7);
    in.skip_bits(7);
    op.value = read_vm_number(in);
  } else {
    op.kind = VmOperand::MEM_ABS;
    in.skip_bits(4);
    op.value = read_vm_number(in);
  }
}

// Relative targets: v >= 256 is absolute (v - 256); smaller values are
// offsets from the command in four ranges.
u32 jump_target(u32 v, u32 index) {
  // At command 100: v = 300 gives 44, v = 200 gives 36, v = 20 gives 112, v = 10 gives 94 and v =
  // 3 gives 103.
  if (v >= 256) return v - 256;
  if (v >= 136) return index + v - 264;
  if (v >= 16) return index + v - 8;
  if (v >= 8) return index + v - 16;
  return index + v;
}

}  // namespace

void vm_prepare(const u8* code, u32 length, VmProgram& program) {
  program.commands.clear();
  program.static_data.clear();
  BodyBits in(code, length);
  u8 x = 0;
  // The check byte itself is left out of the XOR; an empty code fails the length test and keeps
  // only the final command.
  for (u32 i = 1; i < length; i++) x ^= code[i];
  in.skip_bits(8);
  if (length > 0 && x == code[0]) {
    StdFilterType type = find_standard_filter(code, length);
    if (type != STD_NONE) {
      VmCommand c;
      c.opcode = STDFILTER;
      c.a.kind = VmOperand::IMM;
      c.a.value = type;
      program.commands.push(c);
    } else {
      if (in.read_bits(1)) {
        // Counted in 64 bits so that a number of 0xFFFFFFFF still gives a count; the loop also
        // stops at the code's end.
        u64 n = u64(read_vm_number(in)) + 1;
        for (; n > 0 && in.byte_position() < length; n--) program.static_data.push(u8(in.read_bits(8)));
      }
      while (in.byte_position() < length) {
        VmCommand c;
        u32 v = in.peek16();
        u32 opcode;
        // With the top bit set the opcode takes 6 bits and starts at 8 (0x8000 gives 32 - 24);
        // otherwise 4 bits give 0 to 7.
        if (v & 0x8000) {
          opcode = (v >> 10) - 24;
          in.skip_bits(6);
        } else {
          opcode = v >> 12;
          in.skip_bits(4);
        }
        c.opcode = u8(opcode);
        if (shapes[opcode].byte_mode) c.byte_mode = in.read_bits(1) != 0;
        if (shapes[opcode].operands >= 1) decode_operand(in, c.byte_mode, c.a);
        if (shapes[opcode].operands == 2) decode_operand(in, c.byte_mode, c.b);
        if (shapes[opcode].operands == 1 && c.a.kind == VmOperand::IMM && has_relative_target(opcode))
          c.a.value = jump_target(c.a.value, u32(program.commands.size()));
        program.commands.push(c);
      }
    }
  }
  // Pushed on every path, after the parsed commands or in place of them.
  program.commands.push(VmCommand{});
}
