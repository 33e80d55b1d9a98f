/*
 * Keeps the filter programs that records define, and the records waiting to run on the output
 * window. add_filter parses a record body, reuses or builds a program by number, and keeps the
 * record only after every limit check; place appends it behind the filled slots. run_block later
 * runs a record on its window block and then any records chained to its output, with free_slot
 * returning each record's share of the pending counts.
 */
#include "unpack/filter_queue.h"

#include <new>

#include "unpack/filter_program.h"
#include "unpack/lz_constants.h"

using namespace vm;

template <class T>
static T* create() {
  T* object = new (std::nothrow) T();
  if (!object) report_out_of_memory();
  return object;
}

FilterQueue::~FilterQueue() {
  drop_filters();
  delete vm_;
}

void FilterQueue::drop_filters() {
  for (u32 i = 0; i < slots_.size(); i++) delete slots_[i];
  for (u32 i = 0; i < filters_.size(); i++) delete filters_[i];
  slots_.clear();
  filters_.clear();
  block_lengths_.clear();
  last_filter_ = 0;
  pending_records_ = 0;
  pending_bytes_ = 0;
}

// Body length (F & 7) + 1, where 7 means a byte plus 7 follows and 8 a
// 16-bit length: the two escapes exclude each other, since a body of 8
// bytes is coded as 7 and a byte of 1.
bool FilterQueue::read_lz_record(PackedInput& input) {
  BitReader& in = input.bits;
  u32 first = in.read_bits(8);
  // A first byte with low bits 3 gives a 4-byte body, low bits 6 a byte plus 7, and low bits 7 a
  // 16-bit length.
  u32 length = (first & 7) + 1;
  if (length == 7)
    length = in.read_bits(8) + 7;
  else if (length == 8)
    length = in.read_bits(16);
  body_.resize(length);
  for (u32 i = 0; i < length; i++) {
    // A refill comes when the position nears the valid bytes' end; a failed refill ends the record
    // except before its last byte, which is read from what the buffer holds.
    if (in.byte_position() >= input.input_top - 1 && !input.refill() && i < length - 1) return false;
    body_[i] = u8(in.read_bits(8));
  }
  return add_filter(u8(first), body_.data(), length);
}

bool FilterQueue::add_filter(u8 first_byte, const u8* body, u32 length) {
  BodyBits in(body, length);
  if (!vm_) vm_ = create<FilterVM>();

  u32 number = last_filter_;
  if (first_byte & 0x80) {
    number = read_vm_number(in);
    // Number 0 clears every filter and then, with the lists empty, defines a new one at index 0;
    // without the 0x80 bit the last filter is reused.
    if (number == 0)
      drop_filters();
    else
      number--;
  }
  if (number > filters_.size() || number > block_lengths_.size()) return false;
  if (pending_records_ >= MAX_PENDING_RECORDS) return false;
  const bool is_new = number == filters_.size();

  u32 start = read_vm_number(in);
  if (first_byte & 0x40) start += 258;
  u32 win_pos = win_pos_ & lz::WINDOW_MASK;
  // A reused filter keeps its last block length unless the record gives one; a new one starts at
  // 0.
  u32 block_length = first_byte & 0x20 ? read_vm_number(in) : is_new ? 0 : block_lengths_[number];
  u32 exec_count = is_new ? 0 : filters_[number]->exec_count + 1;

  FilterRecord* record = create<FilterRecord>();
  record->block_start = (start + win_pos) & lz::WINDOW_MASK;
  record->block_length = block_length;
  record->exec_count = exec_count;
  // With window position 100, flushed position 150 and start 60, the distance 50 is at most 60, so
  // the flag is set.
  record->next_window = flushed_pos_ != win_pos && ((flushed_pos_ - win_pos) & lz::WINDOW_MASK) <= start;
  record->init[3] = GLOBAL_ADDR;
  record->init[4] = block_length;
  record->init[5] = exec_count;
  if (first_byte & 0x10) {
    // Each set bit reads one init value: mask 9 replaces init[0] and init[3].
    u32 mask = in.read_bits(7);
    for (u32 i = 0; i < 7; i++)
      if (mask & (1u << i)) record->init[i] = read_vm_number(in);
  }

  // Nothing is kept before every check has passed.
  VmProgram* program = is_new ? nullptr : filters_[number];
  if (is_new) {
    u32 code_length = read_vm_number(in);
    if (code_length == 0 || code_length >= 0x10000) {
      delete record;
      return false;
    }
    ByteArray code(code_length);
    for (u32 i = 0; i < code_length; i++) code[i] = u8(in.read_bits(8));
    program = create<VmProgram>();
    vm_prepare(code.data(), code_length, *program);
  }
  record->program = program;
  u32 static_size = u32(program->static_data.size());
  if (static_size > 0 && static_size < GLOBAL_SIZE)
    record->static_data.append(program->static_data.data(), static_size);

  record->global_data.resize(FIXED_GLOBALS);
  u8* fixed = record->global_data.data();
  memset(fixed, 0, FIXED_GLOBALS);
  for (u32 i = 0; i < 7; i++) store32(fixed + 4 * i, record->init[i]);
  store32(fixed + G_BLOCK_SIZE, block_length);
  store32(fixed + G_EXEC_COUNT, exec_count);
  bool ok = true;
  if (first_byte & 0x08) {
    u32 data_length = read_vm_number(in);
    ok = data_length < 0x10000;
    if (ok) {
      record->global_data.resize(FIXED_GLOBALS + data_length);
      for (u32 i = 0; i < data_length; i++) record->global_data[FIXED_GLOBALS + i] = u8(in.read_bits(8));
    }
  }
  u64 bytes = record->global_data.size() + record->static_data.size();
  // The budget counts global plus static bytes; a failing record also frees a program it built, so
  // the filter lists stay as they were.
  if (!ok || pending_bytes_ + bytes > MAX_PENDING_BYTES) {
    if (is_new) delete program;
    delete record;
    return false;
  }

  if (is_new) {
    filters_.push(program);
    block_lengths_.push(block_length);
  } else {
    program->exec_count++;
    block_lengths_[number] = block_length;
  }
  last_filter_ = number;
  pending_records_++;
  pending_bytes_ += bytes;
  place(record);
  return true;
}

// Records keep their order: the filled slots move to the front and the new
// one takes the first free slot.
void FilterQueue::place(FilterRecord* record) {
  u32 filled = 0;
  // Slots A, null, B plus a new C become A, B, C.
  for (u32 i = 0; i < slots_.size(); i++)
    if (slots_[i]) slots_[filled++] = slots_[i];
  slots_.resize(filled);
  slots_.push(record);
}

void FilterQueue::free_slot(u32 i) {
  FilterRecord* record = slots_[i];
  pending_records_--;
  // Subtracts what add_filter added, as the record's global and static data keep their sizes.
  pending_bytes_ -= record->global_data.size() + record->static_data.size();
  delete record;
  slots_[i] = nullptr;
}

void FilterQueue::defer_from(u32 i) {
  for (; i < slots_.size(); i++)
    if (slots_[i]) slots_[i]->next_window = false;
}

VmOutput FilterQueue::execute_record(FilterRecord& record, i64 file_pos) {
  u8* global = record.global_data.data();
  store32(global + G_POS_LOW, u32(file_pos));
  store32(global + G_POS_HIGH, u32(u64(file_pos) >> 32));
  u32 global_size = u32(record.global_data.size());
  // Globals are cut to GLOBAL_SIZE, and the static data after them gets only the room left.
  if (global_size > GLOBAL_SIZE) global_size = GLOBAL_SIZE;
  vm_->set_memory(GLOBAL_ADDR, global, global_size);
  u32 static_size = u32(record.static_data.size());
  if (static_size > GLOBAL_SIZE - global_size) static_size = GLOBAL_SIZE - global_size;
  vm_->set_memory(GLOBAL_ADDR + global_size, record.static_data.data(), static_size);
  u32 init[7];
  for (u32 i = 0; i < 7; i++) init[i] = record.init[i];
  // The last init value is the low 32 bits of the file position, whatever the record set.
  init[6] = u32(file_pos);
  return vm_->run(*record.program, init);
}

FilterOutput FilterQueue::run_block(u32& i, const u8* window, i64 file_pos) {
  FilterRecord* record = slots_[i];
  u32 start = record->block_start, length = record->block_length;
  // A block that wraps the window end is joined in the machine's memory.
  u32 first_part = lz::WINDOW_SIZE - start;
  // A block 100 bytes before the window end and 300 long puts those 100 bytes at address 0 and the
  // window's first 200 after them.
  if (length <= first_part) {
    vm_->set_memory(0, window + start, length);
  } else {
    vm_->set_memory(0, window + start, first_part);
    vm_->set_memory(first_part, window, length - first_part);
  }
  VmOutput out = execute_record(*record, file_pos);
  free_slot(i);
  u8* memory = vm_->memory();
  // A next record on the same start, expecting exactly the previous output's size and not
  // deferred, runs on that output copied to address 0; i ends on the last record run.
  while (i + 1 < slots_.size()) {
    FilterRecord* next = slots_[i + 1];
    if (!next || next->block_start != start || next->block_length != out.size || next->next_window) break;
    vm_->set_memory(0, memory + out.address, out.size);
    out = execute_record(*next, file_pos);
    free_slot(++i);
  }
  return {memory + out.address, out.size};
}
