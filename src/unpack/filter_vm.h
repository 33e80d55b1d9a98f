// The filter machine: 256 KB of memory, eight 32-bit registers and a flags
// word, the parsed form of filter programs, and the interpreter that runs
// them. Every address it computes is masked into the memory, so no program
// reaches outside it, and an instruction limit bounds every run.
#pragma once

#include "platform/base.h"
#include "platform/memory.h"

namespace vm {

constexpr u32 MEMORY_SIZE = 0x40000;
constexpr u32 MEMORY_MASK = MEMORY_SIZE - 1;
// A 32-bit access at the last masked address reads 3 bytes past the end.
constexpr u32 SPARE_BYTES = 4;

// The global area: fixed fields, then the record's data, then the program's
// static data. The stack grows down from MEMORY_SIZE.
constexpr u32 GLOBAL_ADDR = 0x3C000;
constexpr u32 GLOBAL_SIZE = 0x2000;
constexpr u32 FIXED_GLOBALS = 0x40;
// Offsets of the fixed fields.
constexpr u32 G_BLOCK_SIZE = 0x1C;  // block length in, output size out
constexpr u32 G_OUTPUT_ADDR = 0x20;
constexpr u32 G_POS_LOW = 0x24;
constexpr u32 G_POS_HIGH = 0x28;
constexpr u32 G_EXEC_COUNT = 0x2C;

// Commands a run may execute (jumps count, so loops are bounded too). A
// fuzzing build keeps each input fast with a smaller limit; the paths are
// the same.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr i32 INSTRUCTION_LIMIT = 100000;
#else
constexpr i32 INSTRUCTION_LIMIT = 25000000;
#endif

constexpr u32 FLAG_CARRY = 1;
constexpr u32 FLAG_ZERO = 2;
constexpr u32 FLAG_SIGN = 0x80000000;

enum Opcode : u8 {
  MOV,
  CMP,
  ADD,
  SUB,
  JZ,
  JNZ,
  INC,
  DEC,
  JMP,
  XOR,
  AND,
  OR,
  TEST,
  JS,
  JNS,
  JB,
  JBE,
  JA,
  JAE,
  PUSH,
  POP,
  CALL,
  RET,
  NOT,
  SHL,
  SHR,
  SAR,
  NEG,
  PUSHA,
  POPA,
  PUSHF,
  POPF,
  MOVZX,
  MOVSX,
  XCHG,
  MUL,
  DIV,
  ADC,
  SBB,
  NOP,
  STDFILTER,  // never in byte-code: a recognised standard filter
  OPCODE_COUNT = 40
};

inline u32 load32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
inline void store32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

}  // namespace vm

struct VmOperand {
  enum Kind : u8 { NONE, REG, IMM, MEM_REG, MEM_ABS };
  Kind kind = NONE;
  u8 reg = 0;     // REG, MEM_REG
  u32 value = 0;  // IMM: the value, which a write changes; MEM_*: the displacement
};

struct VmCommand {
  u8 opcode = vm::RET;
  bool byte_mode = false;
  VmOperand a, b;
};

// A parsed program, one per filter; its commands are shared by the filter's
// records, and a failed run turns the first one into RET for good.
struct VmProgram {
  GrowArray<VmCommand> commands;
  ByteArray static_data;
  u32 exec_count = 0;  // records that used it, minus one
};

// Where a run left its output in the machine's memory.
struct VmOutput {
  u32 address = 0;
  u32 size = 0;
};

class FilterVM {
 public:
  FilterVM();
  ~FilterVM();
  FilterVM(const FilterVM&) = delete;
  FilterVM& operator=(const FilterVM&) = delete;

  u8* memory() { return memory_; }
  // Copies up to the memory's end; the source may overlap the destination.
  void set_memory(u32 address, const u8* data, u32 length);

  // Runs program with R0-R6 from init and R7 at the top of the stack on the
  // memory as it is (the caller placed the block and the global area). A run
  // that hits the instruction limit makes the program a single RET. Returns
  // the output named by the global fields, empty when it does not fit.
  VmOutput run(VmProgram& program, const u32 (&init)[7]);

  u32 reg[8] = {};
  u32 flags = 0;

 private:
  // True when the run ended by reaching a target past the last command.
  bool interpret(VmCommand* commands, u32 count);

  u8* memory_;
};
