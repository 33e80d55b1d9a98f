/*
 * Runs parsed filter programs on the machine's memory. run() seeds the registers, interpret()
 * steps through the commands with every operand address masked into the memory, and run() then
 * reads the output address and size the program left in the global area. Registers and flags are
 * reset on each run, but memory keeps whatever the caller and earlier runs left there. A run that
 * reaches the instruction limit turns the program's first command into a RET, so every later run
 * of that program ends at once.
 */
#include "unpack/filter_vm.h"

#include "unpack/std_filters.h"

using namespace vm;

FilterVM::FilterVM() {
  // Programs that read memory they never wrote see zeros, not stale heap.
  memory_ = static_cast<u8*>(mem_alloc_zeroed(MEMORY_SIZE + SPARE_BYTES));
  if (!memory_) report_out_of_memory();
}

FilterVM::~FilterVM() { mem_free(memory_); }

void FilterVM::set_memory(u32 address, const u8* data, u32 length) {
  // Addresses at or past the end copy nothing, and longer data is clipped: address 0x3FFF0 with
  // length 0x100 copies 0x10 bytes.
  if (address >= MEMORY_SIZE) return;
  u32 room = MEMORY_SIZE - address;
  if (length > room) length = room;
  if (length && data != memory_ + address) memmove(memory_ + address, data, length);
}

VmOutput FilterVM::run(VmProgram& program, const u32 (&init)[7]) {
  for (int i = 0; i < 7; i++) reg[i] = init[i];
  // The first push writes at 0x3FFFC, and a RET with nothing pushed ends the run because R7 is
  // still at MEMORY_SIZE.
  reg[7] = MEMORY_SIZE;
  flags = 0;
  if (!interpret(program.commands.data(), u32(program.commands.size()))) program.commands[0] = VmCommand{};
  VmOutput out;
  // Both fields are masked below 2^18, so the sum cannot overflow. Address 0x3C000 with size
  // 0x4000 sums to exactly MEMORY_SIZE and gives empty output.
  u32 address = load32(memory_ + GLOBAL_ADDR + G_OUTPUT_ADDR) & MEMORY_MASK;
  u32 size = load32(memory_ + GLOBAL_ADDR + G_BLOCK_SIZE) & MEMORY_MASK;
  if (address + size < MEMORY_SIZE) out = {address, size};
  return out;
}

namespace {

// Operand access for one run. Memory operands add their register to the
// displacement, absolute ones use the displacement alone; both are masked.
struct Operands {
  u32* reg;
  u8* mem;

  u8* address(const VmOperand& o) const {
    // Register plus displacement wraps in 32 bits before the mask is applied.
    u32 base = o.kind == VmOperand::MEM_REG ? reg[o.reg] + o.value : o.value;
    return mem + (base & MEMORY_MASK);
  }
  u32 get(const VmOperand& o, bool byte) const {
    switch (o.kind) {
      case VmOperand::REG:
        return byte ? reg[o.reg] & 0xFF : reg[o.reg];
      case VmOperand::IMM:
        return byte ? o.value & 0xFF : o.value;
      case VmOperand::MEM_REG:
      case VmOperand::MEM_ABS:
        // A 32-bit read at masked address 0x3FFFF takes three bytes from the spare bytes allocated
        // past the memory.
        return byte ? *address(o) : load32(address(o));
      default:
        return 0;
    }
  }
  // A byte write keeps the upper 24 bits of a register or immediate.
  void set(VmOperand& o, bool byte, u32 v) const {
    switch (o.kind) {
      case VmOperand::REG:
        reg[o.reg] = byte ? (reg[o.reg] & ~0xFFu) | (v & 0xFF) : v;
        break;
      case VmOperand::IMM:
        // c is a reference into the program's commands, so the changed immediate stays for later
        // commands and later runs of the same program.
        o.value = byte ? (o.value & ~0xFFu) | (v & 0xFF) : v;
        break;
      case VmOperand::MEM_REG:
      case VmOperand::MEM_ABS:
        if (byte)
          *address(o) = u8(v);
        else
          store32(address(o), v);
        break;
      default:
        break;
    }
  }
  void push(u32 v) const {
    // Only the access is masked, not R7 itself, so pushing past address 0 writes at the top of the
    // memory.
    reg[7] -= 4;
    store32(mem + (reg[7] & MEMORY_MASK), v);
  }
  u32 pop() const {
    u32 v = load32(mem + (reg[7] & MEMORY_MASK));
    reg[7] += 4;
    return v;
  }
};

// The zero flag alone for 0, else the sign bit and the given carry.
inline u32 flags_of(u32 r, u32 carry = 0) { return r == 0 ? FLAG_ZERO : (r & FLAG_SIGN) | carry; }

}  // namespace

bool FilterVM::interpret(VmCommand* commands, u32 count) {
  Operands ops{reg, memory_};
  // Every command counts, jumps included.
  i32 counter = INSTRUCTION_LIMIT;
  u32 ip = 0;
  while (ip < count) {
    VmCommand& c = commands[ip];
    const bool bm = c.byte_mode;
    bool jump = false;
    u32 target = 0;
    switch (c.opcode) {
      case MOV:
        ops.set(c.a, bm, ops.get(c.b, bm));
        break;
      case CMP: {
        u32 a = ops.get(c.a, bm), r = a - ops.get(c.b, bm);
        // A borrow shows as a result above the minuend: 1 - 2 gives 0xFFFFFFFF, which is above 1,
        // so carry is set.
        flags = flags_of(r, r > a ? FLAG_CARRY : 0);
        break;
      }
      case ADD: {
        u32 a = ops.get(c.a, bm), r = a + ops.get(c.b, bm);
        ops.set(c.a, bm, r);
        flags = flags_of(r, r < a ? FLAG_CARRY : 0);
        break;
      }
      case SUB: {
        u32 a = ops.get(c.a, bm), r = a - ops.get(c.b, bm);
        ops.set(c.a, bm, r);
        flags = flags_of(r, r > a ? FLAG_CARRY : 0);
        break;
      }
      case INC:
      case DEC: {
        u32 r = ops.get(c.a, bm) + (c.opcode == INC ? 1 : u32(-1));
        ops.set(c.a, bm, r);
        flags = flags_of(r);
        break;
      }
      case XOR:
      case AND:
      case OR: {
        u32 a = ops.get(c.a, bm), b = ops.get(c.b, bm);
        u32 r = c.opcode == XOR ? a ^ b : c.opcode == AND ? a & b : a | b;
        ops.set(c.a, bm, r);
        flags = flags_of(r);
        break;
      }
      case TEST:
        flags = flags_of(ops.get(c.a, bm) & ops.get(c.b, bm));
        break;
      case JMP:
      case JZ:
      case JNZ:
      case JS:
      case JNS:
      case JB:
      case JBE:
      case JA:
      case JAE: {
        // JA and JBE share the last branch: JBE is taken when carry or zero is set, JA when
        // neither is.
        bool taken = c.opcode == JMP                     ? true
                     : c.opcode == JZ || c.opcode == JNZ ? ((flags & FLAG_ZERO) != 0) == (c.opcode == JZ)
                     : c.opcode == JS || c.opcode == JNS ? ((flags & FLAG_SIGN) != 0) == (c.opcode == JS)
                     : c.opcode == JB || c.opcode == JAE
                         ? ((flags & FLAG_CARRY) != 0) == (c.opcode == JB)
                         : ((flags & (FLAG_CARRY | FLAG_ZERO)) != 0) == (c.opcode == JBE);
        if (taken) {
          jump = true;
          target = ops.get(c.a, false);
        }
        break;
      }
      case PUSH:
        ops.push(ops.get(c.a, false));
        break;
      case POP:
        ops.set(c.a, false, ops.pop());
        break;
      case CALL:
        target = ops.get(c.a, false);
        // The return point is pushed as a command index.
        ops.push(ip + 1);
        jump = true;
        break;
      case RET:
        // RET ends the run when the stack is empty, or when the popped index is past the last
        // command; in that second case nothing is popped.
        if (reg[7] >= MEMORY_SIZE) return true;
        target = load32(memory_ + (reg[7] & MEMORY_MASK));
        if (target >= count) return true;
        reg[7] += 4;
        jump = true;
        break;
      case NOT:
        ops.set(c.a, bm, ~ops.get(c.a, bm));
        break;
      case SHL:
      case SHR:
      case SAR: {
        u32 a = ops.get(c.a, bm), b = ops.get(c.b, bm), r, carry;
        if (c.opcode == SHL) {
          r = a << (b & 31);
          // Carry is the last bit shifted out. For a = 0x80000001 and b = 1, r = 2 and carry = 1.
          carry = (a << ((b - 1) & 31)) >> 31;
        } else {
          r = c.opcode == SHR ? a >> (b & 31) : u32(i32(a) >> (b & 31));
          // Carry is bit b - 1 of a. For a = 6 and b = 2, r = 1 and carry = 1.
          carry = (a >> ((b - 1) & 31)) & 1;
        }
        ops.set(c.a, bm, r);
        flags = flags_of(r, carry);
        break;
      }
      case NEG: {
        u32 r = 0 - ops.get(c.a, bm);
        ops.set(c.a, bm, r);
        flags = r == 0 ? FLAG_ZERO : FLAG_CARRY | (r & FLAG_SIGN);
        break;
      }
      case PUSHA: {
        u32 s = reg[7];
        // R0 goes to s - 4 and R7 to s - 32, each address masked.
        for (u32 i = 0; i < 8; i++) store32(memory_ + ((s - 4 * (i + 1)) & MEMORY_MASK), reg[i]);
        reg[7] = s - 32;
        break;
      }
      case POPA: {
        u32 s = reg[7];
        // R7 is loaded from the word PUSHA stored it in, so the stack pointer comes back to its
        // value before PUSHA.
        for (u32 i = 0; i < 8; i++) reg[7 - i] = load32(memory_ + ((s + 4 * i) & MEMORY_MASK));
        break;
      }
      case PUSHF:
        ops.push(flags);
        break;
      case POPF:
        flags = ops.pop();
        break;
      case MOVZX:
        ops.set(c.a, false, ops.get(c.b, true));
        break;
      case MOVSX:
        ops.set(c.a, false, u32(i32(int8_t(ops.get(c.b, true)))));
        break;
      case XCHG: {
        u32 a = ops.get(c.a, bm);
        ops.set(c.a, bm, ops.get(c.b, bm));
        ops.set(c.b, bm, a);
        break;
      }
      case MUL:
        ops.set(c.a, bm, ops.get(c.a, bm) * ops.get(c.b, bm));
        break;
      case DIV: {
        u32 b = ops.get(c.b, bm);
        // Division by zero leaves the operand and the flags unchanged.
        if (b) ops.set(c.a, bm, ops.get(c.a, bm) / b);
        break;
      }
      case ADC:
      case SBB: {
        u32 a = ops.get(c.a, bm), b = ops.get(c.b, bm), carry = flags & FLAG_CARRY;
        u32 r = c.opcode == ADC ? a + b + carry : a - b - carry;
        bool out = c.opcode == ADC ? r < a : r > a;
        ops.set(c.a, bm, r);
        // When r equals a with carry in, b was 0xFFFFFFFF and the sum wrapped fully. For example,
        // 5 + 0xFFFFFFFF + 1 gives 5 and still sets carry.
        flags = flags_of(r, out || (r == a && carry) ? FLAG_CARRY : 0);
        break;
      }
      case STDFILTER:
        run_standard_filter(c.a.value, memory_, reg);
        break;
      default:  // NOP
        break;
    }
    // Without a jump, ip only grows, so the loop ends after at most count commands and the limit
    // needs checking only when a jump is taken.
    if (!jump) {
      counter--;
      ip++;
      continue;
    }
    // Targets are unsigned: one before the first command is past the last.
    if (target >= count) return true;
    // Hitting the limit returns false, and run() then replaces the first command with a RET.
    if (--counter <= 0) return false;
    ip = target;
  }
  return true;
}
