// The filter machine: parsing, each instruction's result and flags, jumps,
// the stack, memory masking, output fields and the instruction limit.
#include "unpack/filter_vm.h"

#include <gtest/gtest.h>

#include "unpack/filter_program.h"
#include "vm_assembler.h"

using namespace vm;

namespace {

struct Machine {
  FilterVM vm;
  VmProgram program;
  VmOutput out;

  // Parses and runs the program once with R0-R6 from init.
  void run(const VmAssembler& a, std::initializer_list<u32> init = {}) {
    std::vector<u8> code = a.code();
    vm_prepare(code.data(), u32(code.size()), program);
    rerun(init);
  }
  void rerun(std::initializer_list<u32> init = {}) {
    u32 regs[7] = {};
    int i = 0;
    for (u32 v : init) regs[i++] = v;
    out = vm.run(program, regs);
  }
  u32 word(u32 address) { return load32(vm.memory() + address); }
};

TEST(FilterVm, ReadVmNumberForms) {
  struct Case {
    std::vector<u8> bytes;
    u32 value, bits;
  } cases[] = {
      {{0x24}, 9, 6},                    // 00 1001
      {{0x4A, 0x80}, 0x2A, 10},          // 01 00101010
      {{0x43, 0xFC}, 0xFFFFFFFF, 14},    // 01 0000 11111111
      {{0x81, 0x23, 0x40}, 0x048D, 18},  // 10 + 16 bits
      {{0xC4, 0x8D, 0x15, 0x99, 0x00}, 0x12345664, 34},
      {{0x80}, 0, 18},  // reads past the end as zeros
  };
  for (const Case& c : cases) {
    BodyBits in(c.bytes.data(), u32(c.bytes.size()));
    EXPECT_EQ(read_vm_number(in), c.value) << c.value;
    EXPECT_EQ(in.byte_position(), c.bits / 8) << c.value;
  }
  BitWriter w;
  for (u32 v : {0u, 15u, 16u, 255u, 256u, 0xFFFFu, 0x10000u, 0xFFFFFF00u, 0xFFFFFF7Fu, 0xFFFFFFFFu})
    put_vm_number(w, v);
  BodyBits in(w.bytes().data(), u32(w.bytes().size()));
  for (u32 v : {0u, 15u, 16u, 255u, 256u, 0xFFFFu, 0x10000u, 0xFFFFFF00u, 0xFFFFFF7Fu, 0xFFFFFFFFu})
    EXPECT_EQ(read_vm_number(in), v);
}

// Each arithmetic and logic instruction on R0 (a) and R1 (b): result and flags.
TEST(FilterVm, InstructionResultsAndFlags) {
  const u32 C = FLAG_CARRY, Z = FLAG_ZERO, S = FLAG_SIGN;
  struct Case {
    const char* name;
    u8 opcode;
    bool byte_mode;
    u32 a, b, result, flags;
  } cases[] = {
      {"add", ADD, false, 2, 3, 5, 0},
      {"add to zero", ADD, false, 0xFFFFFFFF, 1, 0, Z},  // zero alone, no carry
      {"add carry", ADD, false, 0xFFFFFFFF, 2, 1, C},
      {"add sign", ADD, false, 0x7FFFFFFF, 1, 0x80000000, S},
      {"byte add keeps upper bytes", ADD, true, 0x123456FF, 1, 0x12345600, 0},
      {"sub borrow", SUB, false, 1, 2, 0xFFFFFFFF, S | C},
      {"cmp equal", CMP, false, 5, 5, 5, Z},
      {"cmp below", CMP, false, 1, 2, 1, S | C},
      {"inc", INC, false, 0xFFFFFFFF, 0, 0, Z},
      {"dec", DEC, false, 0, 0, 0xFFFFFFFF, S},
      {"xor", XOR, false, 0xF0F0, 0xFF00, 0x0FF0, 0},
      {"and", AND, false, 0x80000001, 0x80000000, 0x80000000, S},
      {"or", OR, false, 0, 0, 0, Z},
      {"test", TEST, false, 6, 1, 6, Z},
      {"not", NOT, false, 0, 0, 0xFFFFFFFF, 0},
      {"shl", SHL, false, 0x80000001, 1, 2, C},
      {"shl by 33 is by 1", SHL, false, 1, 33, 2, 0},
      {"shr", SHR, false, 3, 1, 1, C},
      {"sar", SAR, false, 0x80000000, 4, 0xF8000000, S},
      {"neg zero", NEG, false, 0, 0, 0, Z},
      {"neg", NEG, false, 1, 0, 0xFFFFFFFF, S | C},
      {"mul", MUL, false, 0x10001, 0x10001, 0x20001, 0},
      {"div", DIV, false, 7, 2, 3, 0},
      {"div by zero", DIV, false, 7, 0, 7, 0},
      {"movzx", MOVZX, false, 0xFFFFFFFF, 0x1280, 0x80, 0},
      {"movsx", MOVSX, false, 0, 0x1280, 0xFFFFFF80, 0},
      {"byte mov", MOV, true, 0x11223344, 0xAB, 0x112233AB, 0},
      {"xchg", XCHG, false, 1, 2, 2, 0},
      {"adc without carry", ADC, false, 1, 2, 3, 0},
      {"sbb without carry", SBB, false, 5, 5, 0, Z},
  };
  for (const Case& c : cases) {
    Machine m;
    VmAssembler a;
    a.op(c.opcode, c.byte_mode, R(0), R(1));
    m.run(a, {c.a, c.b});
    EXPECT_EQ(m.vm.reg[0], c.result) << c.name;
    EXPECT_EQ(m.vm.flags, c.flags) << c.name;
  }
  // Byte-mode add of 0xFF and 1: 0x00 stored, neither zero nor carry.
  Machine m;
  m.vm.memory()[5] = 0xFF;
  m.run(VmAssembler().op(ADD, true, Abs(5), Imm(1)));
  EXPECT_EQ(m.vm.memory()[5], 0);
  EXPECT_EQ(m.vm.flags, 0u);
}

TEST(FilterVm, CarryChainsThroughAdcAndSbb) {
  Machine m;
  m.run(VmAssembler()
            .op(ADD, false, R(0), Imm(0xFFFFFFFF))  // 2 + 0xFFFFFFFF: carry
            .op(ADC, false, R(1), Imm(0))           // 0 + 0 + 1
            .op(SUB, false, R(2), Imm(1))           // 0 - 1: borrow
            .op(SBB, false, R(3), Imm(0)),          // 5 - 0 - 1
        {2, 0, 0, 5});
  EXPECT_EQ(m.vm.reg[1], 1u);
  EXPECT_EQ(m.vm.reg[3], 4u);
  // r = A with the carry in: adding 0xFFFFFFFF and 1 carries again.
  m.run(VmAssembler().op(ADD, false, R(0), Imm(0xFFFFFFFF)).op(ADC, false, R(1), Imm(0xFFFFFFFF)), {2, 7});
  EXPECT_EQ(m.vm.reg[1], 7u);
  EXPECT_EQ(m.vm.flags, FLAG_CARRY);
}

// Jump forms: v >= 256 absolute; below it relative to the command by v,
// v - 16, v - 8 or v - 264. The parsed command holds the target; a run
// shows that it is followed and that one before command 0 ends the run.
TEST(FilterVm, JumpTargetsInEveryRelativeForm) {
  struct Case {
    u32 at, value, target;
  } cases[] = {{10, 3, 13}, {10, 8, 2}, {10, 20, 22}, {100, 200, 36}, {10, 300, 44}, {5, 136, u32(5 + 136 - 264)}};
  for (const Case& c : cases) {
    VmAssembler a;
    for (u32 i = 0; i < 120; i++) {
      if (i == c.at)
        a.op(JMP, false, Imm(c.value));
      else
        a.op(PUSH, false, Imm(i));
    }
    a.op(MOV, false, R(7), Imm(MEMORY_SIZE));  // ends at the final RET
    Machine m;
    m.run(a);
    EXPECT_EQ(m.program.commands[c.at].a.value, c.target) << c.value;
  }
  Machine m;
  m.run(VmAssembler()
            .jump(JMP, 2)
            .op(PUSH, false, Imm(1))
            .op(PUSH, false, Imm(2))
            .op(MOV, false, R(7), Imm(MEMORY_SIZE)));
  EXPECT_EQ(m.word(MEMORY_SIZE - 4), 2u);
  EXPECT_EQ(m.word(MEMORY_SIZE - 8), 0u);
  m.run(VmAssembler().op(NOP).op(JMP, false, Imm(136)).op(INC, false, R(0)));  // 1 + 136 - 264 < 0
  EXPECT_EQ(m.vm.reg[0], 0u);
}

TEST(FilterVm, ConditionalJumpsFollowTheFlags) {
  struct Case {
    u8 opcode;
    u32 a, b;  // CMP a, b sets the flags
    bool taken;
  } cases[] = {{JZ, 1, 1, true},   {JNZ, 1, 1, false}, {JS, 1, 2, true},  {JNS, 1, 2, false}, {JB, 1, 2, true},
               {JAE, 1, 2, false}, {JBE, 2, 2, true},  {JA, 2, 2, false}, {JA, 3, 2, true},   {JBE, 3, 2, false}};
  for (const Case& c : cases) {
    Machine m;
    m.run(
        VmAssembler().op(CMP, false, R(0), R(1)).jump(c.opcode, 3).op(MOV, false, R(2), Imm(1)),  // skipped when taken
        {c.a, c.b});
    EXPECT_EQ(m.vm.reg[2], c.taken ? 0u : 1u) << int(c.opcode) << " " << c.a << " " << c.b;
  }
}

TEST(FilterVm, CallRetPushPopAndFlagsWord) {
  Machine m;
  m.run(VmAssembler()
            .jump(CALL, 4)                     // 0
            .op(MOV, false, R(1), Imm(7))      // 1: after the return
            .op(PUSH, false, Imm(0x11223344))  // 2
            .jump(JMP, 7)                      // 3
            .op(MOV, false, R(0), Imm(9))      // 4: the routine
            .op(RET)                           // 5
            .op(NOP)                           // 6
            .op(POP, false, R(2))              // 7
            .op(CMP, false, R(0), R(0))        // 8: zero flag
            .op(PUSHF)                         // 9
            .op(CMP, false, R(0), Imm(10))     // 10: other flags
            .op(POPF));                        // 11
  EXPECT_EQ(m.vm.reg[0], 9u);
  EXPECT_EQ(m.vm.reg[1], 7u);
  EXPECT_EQ(m.vm.reg[2], 0x11223344u);
  EXPECT_EQ(m.vm.flags, FLAG_ZERO);
  EXPECT_EQ(m.vm.reg[7], MEMORY_SIZE);
}

TEST(FilterVm, PushaAndPopaSaveAllRegistersAndStayInMemory) {
  Machine m;
  VmAssembler a;
  a.op(PUSHA);
  for (u8 r = 0; r < 7; r++) a.op(MOV, false, R(r), Imm(0));
  a.op(POPA);
  m.run(a, {10, 11, 12, 13, 14, 15, 16});
  for (u32 r = 0; r < 7; r++) EXPECT_EQ(m.vm.reg[r], 10 + r);
  EXPECT_EQ(m.word(MEMORY_SIZE - 4), 10u);  // R0 at s - 4
  EXPECT_EQ(m.word(MEMORY_SIZE - 32), MEMORY_SIZE);

  // A stack pointer near either end: every slot is masked into memory.
  m.run(VmAssembler().op(MOV, false, R(7), Imm(8)).op(PUSHA), {0xAA});
  EXPECT_EQ(m.word(4), 0xAAu);
  EXPECT_EQ(m.word(MEMORY_SIZE - 24), 8u);  // R7 at s - 32
  m.vm.memory()[0] = 0x55;
  m.run(VmAssembler().op(MOV, false, R(7), Imm(0x7FFFFFF0)).op(POPA).op(MOV, false, R(7), Imm(MEMORY_SIZE)));
  EXPECT_EQ(m.vm.reg[3], 0x55u);  // s + 16 wrapped to 0
}

TEST(FilterVm, MemoryAddressesWrapAtTheMemorySize) {
  Machine m;
  m.run(VmAssembler()
            .op(MOV, false, Mem(1, 0x10), Imm(0xCAFEBABE))  // R1 + 0x10 past the end
            .op(MOV, true, Abs(0x40020), Imm(0x77))         // absolute form masked too
            .op(MOV, false, R(2), Abs(MEMORY_SIZE - 1)),    // the spare bytes after the end
        {0, 0x3FFF8});
  EXPECT_EQ(m.word(8), 0xCAFEBABEu);
  EXPECT_EQ(m.vm.memory()[0x20], 0x77);
  EXPECT_LT(m.vm.reg[2] >> 8, 0x01000000u);
}

TEST(FilterVm, OutputFieldsNameTheResult) {
  Machine m;
  const u32 size_field = GLOBAL_ADDR + G_BLOCK_SIZE, addr_field = GLOBAL_ADDR + G_OUTPUT_ADDR;
  m.run(VmAssembler().op(MOV, false, Abs(addr_field), Imm(0x100)).op(MOV, false, Abs(size_field), Imm(0x40010)));
  EXPECT_EQ(m.out.address, 0x100u);
  EXPECT_EQ(m.out.size, 0x10u);  // masked
  m.run(VmAssembler().op(MOV, false, Abs(addr_field), Imm(0x3FF00)).op(MOV, false, Abs(size_field), Imm(0x100)));
  EXPECT_EQ(m.out.address, 0u);
  EXPECT_EQ(m.out.size, 0u);
}

TEST(FilterVm, ImmediateOperandsKeepWhatIsWrittenToThem) {
  Machine m;
  m.run(VmAssembler().op(ADD, false, Imm(5), Imm(1)).op(MOV, false, R(0), Imm(0)));
  EXPECT_EQ(m.program.commands[0].a.value, 6u);
}

TEST(FilterVm, FailedXorCheckLeavesASingleRet) {
  VmAssembler a;
  a.op(MOV, false, R(0), Imm(1)).op(INC, false, R(0));
  std::vector<u8> code = a.code();
  VmProgram p;
  vm_prepare(code.data(), u32(code.size()), p);
  EXPECT_GE(p.commands.size(), 3u);  // the last byte's spare bits may parse as more
  code[0] ^= 1;
  vm_prepare(code.data(), u32(code.size()), p);
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0].opcode, RET);
}

TEST(FilterVm, StaticDataIsParsedBeforeTheCommands) {
  VmAssembler a({1, 2, 3});
  a.op(NOP);
  std::vector<u8> code = a.code();
  VmProgram p;
  vm_prepare(code.data(), u32(code.size()), p);
  ASSERT_EQ(p.static_data.size(), 3u);
  EXPECT_EQ(p.static_data[2], 3);
  EXPECT_EQ(p.commands[0].opcode, NOP);
}

// An endless loop fails after the limit; the program is RET from then on.
TEST(FilterVm, InstructionLimitEndsARunawayProgram) {
  Machine m;
  m.run(VmAssembler().op(INC, false, R(0)).jump(JMP, 0));
  EXPECT_EQ(m.vm.reg[0], u32(INSTRUCTION_LIMIT / 2));
  EXPECT_EQ(m.program.commands[0].opcode, RET);
  m.rerun();
  EXPECT_EQ(m.vm.reg[0], 0u);
}

}  // namespace

namespace {

// Copies stop at the end of the memory; an address past it copies nothing.
TEST(FilterVm, SetMemoryStaysInsideTheMemory) {
  FilterVM vm;
  std::vector<u8> big(MEMORY_SIZE + 100, 0xAB);
  vm.set_memory(0, big.data(), u32(big.size()));
  EXPECT_EQ(vm.memory()[MEMORY_SIZE - 1], 0xAB);
  EXPECT_EQ(vm.memory()[MEMORY_SIZE], 0);  // the spare bytes
  vm.set_memory(MEMORY_SIZE, big.data(), 10);
  vm.set_memory(MEMORY_SIZE - 2, big.data(), 10);
  EXPECT_EQ(vm.memory()[MEMORY_SIZE], 0);
  vm.memory()[5] = 1;
  vm.set_memory(2, vm.memory() + 4, 4);  // overlapping source
  EXPECT_EQ(vm.memory()[3], 1);
}

}  // namespace
