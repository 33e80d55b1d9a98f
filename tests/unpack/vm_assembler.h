// Writes filter byte-code and record bodies from the machine's encoding, for
// tests: commands with their operands, variable-length numbers, and the
// first byte that makes the XOR check pass.
#pragma once

#include <vector>

#include "lz_stream_writer.h"
#include "unpack/filter_vm.h"

struct Operand {
  VmOperand::Kind kind;
  u8 reg;
  u32 value;
};
inline Operand R(u8 r) { return {VmOperand::REG, r, 0}; }
inline Operand Imm(u32 v) { return {VmOperand::IMM, 0, v}; }
inline Operand Mem(u8 r, u32 displacement = 0) { return {VmOperand::MEM_REG, r, displacement}; }
inline Operand Abs(u32 address) { return {VmOperand::MEM_ABS, 0, address}; }

// The numbers of records and programs, in their shortest form.
inline void put_vm_number(BitWriter& out, u32 v) {
  if (v < 16) {
    out.put(0, 2);
    out.put(v, 4);
  } else if (v < 256) {
    out.put(1, 2);
    out.put(v, 8);
  } else if (v >= 0xFFFFFF00) {
    out.put(1, 2);
    out.put(0, 4);
    out.put(v & 0xFF, 8);
  } else if (v < 0x10000) {
    out.put(2, 2);
    out.put(v, 16);
  } else {
    out.put(3, 2);
    out.put(v >> 16, 16);
    out.put(v & 0xFFFF, 16);
  }
}

class VmAssembler {
 public:
  explicit VmAssembler(const std::vector<u8>& static_data = {}) {
    bits_.put(0, 8);  // the XOR byte, set by code()
    bits_.put(static_data.empty() ? 0 : 1, 1);
    if (!static_data.empty()) {
      put_vm_number(bits_, u32(static_data.size() - 1));
      for (u8 b : static_data) bits_.put(b, 8);
    }
  }

  // One command; byte_mode only for opcodes that carry the bit. A jump's
  // immediate is written as given: the raw relative or absolute form.
  VmAssembler& op(u8 opcode, bool byte_mode = false, Operand a = {}, Operand b = {}) {
    static const u8 operands[vm::OPCODE_COUNT] = {2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1,
                                                  1, 1, 0, 1, 2, 2, 2, 1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0};
    static const bool has_byte_mode[vm::OPCODE_COUNT] = {1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0};
    if (opcode < 8) {
      bits_.put(opcode, 4);
    } else {
      bits_.put(opcode + 24, 6);
    }
    if (has_byte_mode[opcode]) bits_.put(byte_mode ? 1 : 0, 1);
    if (operands[opcode] >= 1) operand(a, byte_mode);
    if (operands[opcode] == 2) operand(b, byte_mode);
    count_++;
    return *this;
  }
  // A jump or call to command index target, in the absolute form.
  VmAssembler& jump(u8 opcode, u32 target) { return op(opcode, false, Imm(target + 256)); }
  u32 commands() const { return count_; }

  std::vector<u8> code() const {
    std::vector<u8> code = bits_.bytes();
    u8 x = 0;
    for (size_t i = 1; i < code.size(); i++) x ^= code[i];
    code[0] = x;
    return code;
  }

 private:
  void operand(const Operand& o, bool byte_mode) {
    switch (o.kind) {
      case VmOperand::REG:
        bits_.put(8 | o.reg, 4);
        break;
      case VmOperand::IMM:
        bits_.put(0, 2);
        if (byte_mode)
          bits_.put(o.value & 0xFF, 8);
        else
          put_vm_number(bits_, o.value);
        break;
      case VmOperand::MEM_REG:
        if (o.value == 0) {
          bits_.put(1, 2);
          bits_.put(o.reg, 4);
        } else {
          bits_.put(1, 2);
          bits_.put(2 | 0, 2);
          bits_.put(o.reg, 3);
          put_vm_number(bits_, o.value);
        }
        break;
      case VmOperand::MEM_ABS:
        bits_.put(1, 2);
        bits_.put(3, 2);
        put_vm_number(bits_, o.value);
        break;
      default:
        break;
    }
  }

  BitWriter bits_;
  u32 count_ = 0;
};

// A record's first byte and body, as add_filter takes them.
struct RecordSpec {
  int filter_number = -1;  // -1: the last filter used (no 0x80 flag)
  u32 block_start = 0;
  int block_length = -1;  // -1: the filter's remembered length
  std::vector<std::pair<int, u32>> registers;
  std::vector<u8> code;           // for a new filter
  std::vector<u8> data;           // global data after the fixed fields
  int declared_data_length = -1;  // a data length other than data's size
  bool far_start = false;         // 0x40: the start is 258 further on
};

inline std::vector<u8> record_body(const RecordSpec& r, u8& first_byte) {
  BitWriter body;
  first_byte = 0;
  if (r.filter_number >= 0) {
    first_byte |= 0x80;
    put_vm_number(body, u32(r.filter_number));
  }
  if (r.far_start) first_byte |= 0x40;
  put_vm_number(body, r.block_start);
  if (r.block_length >= 0) {
    first_byte |= 0x20;
    put_vm_number(body, u32(r.block_length));
  }
  if (!r.registers.empty()) {
    first_byte |= 0x10;
    u32 mask = 0;
    for (auto& reg : r.registers) mask |= 1u << reg.first;
    body.put(mask, 7);
    for (int i = 0; i < 7; i++)
      for (auto& reg : r.registers)
        if (reg.first == i) put_vm_number(body, reg.second);
  }
  if (!r.code.empty()) {
    put_vm_number(body, u32(r.code.size()));
    for (u8 b : r.code) body.put(b, 8);
  }
  if (!r.data.empty() || r.declared_data_length >= 0) {
    first_byte |= 0x08;
    put_vm_number(body, r.declared_data_length >= 0 ? u32(r.declared_data_length) : u32(r.data.size()));
    for (u8 b : r.data) body.put(b, 8);
  }
  return body.bytes();
}

// Symbol 257 and the record's framing: length codes 1-6 in the first byte,
// 7 for a byte plus 7, 8 for a 16-bit length.
inline void put_filter_record(LzStreamWriter& w, u8 first_byte, const std::vector<u8>& body) {
  w.symbol(lz::FILTER_RECORD);
  u32 length = u32(body.size());
  writer_check(length >= 1, "a record body has a byte at least");
  if (length <= 6) {
    w.bits.put(first_byte | (length - 1), 8);
  } else if (length < 7 + 256) {
    w.bits.put(first_byte | 6, 8);
    w.bits.put(length - 7, 8);
  } else {
    w.bits.put(first_byte | 7, 8);
    w.bits.put(length, 16);
  }
  for (u8 b : body) w.bits.put(b, 8);
}

inline void put_filter_record(LzStreamWriter& w, const RecordSpec& r) {
  u8 first;
  std::vector<u8> body = record_body(r, first);
  put_filter_record(w, first, body);
}
