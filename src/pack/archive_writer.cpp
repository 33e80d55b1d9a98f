#include "pack/archive_writer.h"

#include <cstdio>

#include "archive/format.h"
#include "crypt/aes_encrypt.h"
#include "crypt/crc32.h"
#include "crypt/key_derivation.h"
#include "pack/archive_entry.h"
#include "pack/block_builder.h"
#include "pack/entry_streams.h"
#include "pack/name_encoding.h"
#include "platform/charset.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/time_record.h"

using namespace zep;

namespace pack {

namespace {

constexpr uint8_t HOST = HOST_WIN32;
constexpr uint8_t FOLDER_VERSION = 20;
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;
// 1980-01-01 00:00:00, the earliest DOS time.
constexpr uint32_t EARLIEST_DOS_TIME = 0x00210000;

// A time in DOS form plus what the extended-time block needs for it.
struct ArchiveTime {
  uint32_t dos = 0;
  bool odd_second = false;
  uint32_t remainder = 0;
};

ArchiveTime archive_time(uint64_t filetime) {
  ArchiveTime t;
  TimeRecord record{};
  if (filetime) time_from_filetime(record, filetime);
  if (record.year < 1980 || record.year > 2107) {
    t.dos = EARLIEST_DOS_TIME;
    return t;
  }
  t.dos = time_to_dos(record);
  t.odd_second = record.second & 1;
  t.remainder = uint32_t(record.remainder);
  return t;
}

// The 4-bit group of one time and its trailing bytes; the remainder keeps
// only as many high bytes as it needs.
void put_ext_time(uint16_t& flags, std::vector<uint8_t>& tail, int index, const ArchiveTime& t, bool with_dos) {
  int count = t.remainder ? 3 : 0;
  while (count > 0 && ((t.remainder >> (8 * (3 - count))) & 0xFF) == 0) count--;
  flags |= uint16_t((EXT_TIME_PRESENT | (t.odd_second ? EXT_TIME_ODD_SECOND : 0) | count) << ext_time_shift(index));
  if (with_dos)
    for (int i = 0; i < 4; i++) tail.push_back(uint8_t(t.dos >> (8 * i)));
  for (int i = 0; i < count; i++) tail.push_back(uint8_t(t.remainder >> (8 * (i + 3 - count))));
}

// A fresh salt from the system's random source for every encrypted entry and header.
void random_salt(uint8_t* salt) {
  if (!os::random_bytes(salt, SALT_SIZE)) {
    std::fprintf(stderr, "zep: the system gives no random bytes for the salt\n");
    FatalExit(EXIT_FATAL);
  }
}

// Keys the cipher for encrypting under the derivation of the given version.
void start_cipher(Cipher& cipher, const std::string& password, const uint8_t* salt, uint8_t version) {
  derive_key(cipher, password.c_str(), salt, KEY_ENCRYPT | (version >= UNPACK_VERSION_SHA_COPY ? KEY_SHA_ON_COPY : 0));
}

// Headers after the archive header are encrypted behind a salt of their own
// and padded to whole cipher blocks.
size_t stored_header_size(size_t plain, bool encrypted) {
  return encrypted ? SALT_SIZE + ((plain + 15) & ~size_t(15)) : plain;
}

// The 64-bit size fields are needed.
bool needs_large(uint64_t packed_size, uint64_t unpacked_size) {
  return packed_size > 0xFFFFFFFFull || unpacked_size >= UNKNOWN_SIZE;
}

}  // namespace

WriterOptions::~WriterOptions() { secure_zero(&password[0], password.size()); }

struct ArchiveWriter::Packing {
  StreamEncoder* encoder = nullptr;  // null stores
  bool solid = false;                // continues the previous file's stream
  bool keep_packed = false;          // a solid stream carries every file, even one that does not shrink
  bool encrypted = false;
};

std::unique_ptr<StreamEncoder> ArchiveWriter::make_encoder(bool solid_stream) const {
  StreamOptions stream;
  stream.solid_stream = solid_stream;
  stream.level = options_.level;
  stream.filters = options_.filters;
  stream.method = options_.method;
  stream.threads = options_.threads;
  if (stream.method == Method::AUTO && !level_tries_ppm(options_.level)) stream.method = Method::LZ;
  stream.ppm = default_ppm_settings(options_.level);
  if (options_.ppm_order) stream.ppm.order = options_.ppm_order;
  if (options_.ppm_memory_mb) stream.ppm.memory_mb = options_.ppm_memory_mb;
  return std::make_unique<StreamEncoder>(stream);
}

bool name_fits(const std::u16string& name) { return !name.empty() && name.size() < NAME_SIZE; }

ArchiveWriter::ArchiveWriter(File& out, const WriterOptions& options, VolumeOpener* volumes)
    : out_(&out), volumes_(options.volume_size ? volumes : nullptr), options_(options) {
  if (options_.level > 0) encoder_ = make_encoder(options_.solid);
  if (options_.encrypt_headers && options_.password.empty()) options_.encrypt_headers = false;
  write_archive_start();
}

void ArchiveWriter::write_archive_start() {
  uint8_t sig[SIGNATURE_SIZE];
  signature(sig);
  out_->write(sig, SIGNATURE_SIZE);
  uint16_t flags = options_.solid ? ARCHIVE_SOLID : 0;
  if (volumes_) flags |= ARCHIVE_VOLUME | (options_.old_volume_names ? 0 : ARCHIVE_NEW_NUMBERING);
  if (options_.encrypt_headers) flags |= ARCHIVE_ENCRYPTED_HEADERS | ARCHIVE_ENCRYPT_VERSION;
  BlockBuilder head(BLOCK_ARCHIVE, flags);
  head.put2(0);
  head.put4(0);
  if (options_.encrypt_headers) head.put1(encryption_version());
  std::vector<uint8_t> bytes = head.finish();
  out_->write(bytes.data(), uint32_t(bytes.size()));
  volume_start_end_ = out_->tell();
}

uint8_t ArchiveWriter::encryption_version() const {
  return options_.legacy_key_derivation ? UNPACK_VERSION : UNPACK_VERSION_SHA_COPY;
}

// Headers after the archive header are written behind their own salt and
// encrypted, when the archive encrypts its headers. Returns the bytes written.
size_t ArchiveWriter::write_header(std::vector<uint8_t> header) {
  size_t size = stored_header_size(header.size(), options_.encrypt_headers);
  if (options_.encrypt_headers) {
    uint8_t salt[SALT_SIZE];
    random_salt(salt);
    out_->write(salt, SALT_SIZE);
    Cipher cipher;
    start_cipher(cipher, options_.password, salt, encryption_version());
    header.resize(size - SALT_SIZE, 0);
    encrypt_cbc(cipher, header.data(), int(header.size()), header.data());
  }
  out_->write(header.data(), uint32_t(header.size()));
  return size;
}

ArchiveWriter::~ArchiveWriter() = default;

std::vector<uint8_t> ArchiveWriter::entry_header(const Entry& e) {
  uint16_t flags = e.flags | BLOCK_HAS_DATA;
  if (e.large) flags |= ENTRY_LARGE;

  std::vector<uint8_t> ext_tail;
  uint16_t ext_flags = 0;
  ArchiveTime modified = archive_time(e.times.modified);
  if (e.type == BLOCK_FILE) {
    if (modified.odd_second || modified.remainder) put_ext_time(ext_flags, ext_tail, EXT_MTIME, modified, false);
    if (options_.store_creation_time && e.times.created)
      put_ext_time(ext_flags, ext_tail, EXT_CTIME, archive_time(e.times.created), true);
    if (options_.store_access_time && e.times.accessed)
      put_ext_time(ext_flags, ext_tail, EXT_ATIME, archive_time(e.times.accessed), true);
    if (ext_flags) flags |= ENTRY_EXT_TIME;
  }

  BlockBuilder b(e.type, flags);
  b.put4(uint32_t(e.packed_size));
  b.put4(uint32_t(e.unpacked_size));
  b.put1(HOST);
  b.put4(e.crc);
  b.put4(modified.dos);
  b.put1(e.version);
  b.put1(e.method);
  b.put2(uint16_t(e.name.size()));
  b.put4(e.attributes);
  if (e.large) {
    b.put4(uint32_t(e.packed_size >> 32));
    b.put4(uint32_t(e.unpacked_size >> 32));
  }
  b.put_bytes(e.name);
  b.put_bytes(e.service_data);
  if (e.flags & ENTRY_SALT) b.put_bytes(e.salt, SALT_SIZE);
  if (ext_flags) {
    b.put2(ext_flags);
    b.put_bytes(ext_tail);
  }
  return b.finish();
}

// Writes the data once, from where the source stands; returns the bytes the
// encoder or the copy produced, before any padding.
uint64_t ArchiveWriter::write_data(const Entry& e, ByteSource& data, StreamEncoder* encoder, bool solid) {
  Cipher cipher;
  bool encrypted = e.flags & ENTRY_ENCRYPTED;
  if (encrypted) start_cipher(cipher, options_.password, e.salt, e.version);
  EntrySink sink(*out_, encrypted ? &cipher : nullptr);
  if (encoder)
    encoder->encode_file(data, sink, solid);
  else
    copy_stream(data, sink);
  uint64_t produced = sink.written();
  sink.finish();
  return produced;
}

// The header goes first, sized for what the entry is expected to hold; the
// data streams behind it; then the header is written again with the sizes and
// the CRC of what was read.
void ArchiveWriter::write_entry(Entry& e, ByteSource& data, const Packing& packing) {
  if (packing.encrypted) {
    e.flags |= ENTRY_ENCRYPTED | ENTRY_SALT;
    e.version = encryption_version();
    random_salt(e.salt);
  }
  if (packing.encoder) {
    e.method = uint8_t(METHOD_STORE + options_.level);
    if (packing.solid) e.flags |= ENTRY_SOLID;
  }
  e.packed_size = e.unpacked_size;
  e.large = needs_large(e.packed_size, e.unpacked_size);
  make_room(stored_header_size(entry_header(e).size(), options_.encrypt_headers));
  int64_t header_at = out_->tell();
  size_t reserved = write_header(entry_header(e));

  ChecksumSource input(data);
  uint64_t produced = write_data(e, input, packing.encoder, packing.solid);
  // Data that does not shrink is stored instead.
  if (packing.encoder && !packing.keep_packed && produced >= input.size() && input.rewind()) {
    out_->seek(header_at + int64_t(reserved), os::FROM_BEGIN);
    e.method = METHOD_STORE;
    write_data(e, input, nullptr, false);
    out_->truncate();
  }
  int64_t end = out_->tell();
  e.unpacked_size = input.size();
  e.crc = input.crc();
  e.packed_size = uint64_t(end - header_at) - reserved;
  e.large = e.large || needs_large(e.packed_size, e.unpacked_size);
  rewrite_header(e, header_at, reserved, end);
  if (!volumes_ || uint64_t(out_->tell()) <= volume_limit()) return;
  // Records of the service kind stay whole: the comment must be found in the
  // first volume, a stream or descriptor beside its file.
  if (e.type == BLOCK_SERVICE)
    move_block_to_next_volume(header_at, out_->tell());
  else
    split_entry(e, header_at, size_t(stored_header_size(entry_header(e).size(), options_.encrypt_headers)),
                out_->tell());
}

// A header that grew (a file that passed 4 GB while it was read) moves the
// data up to make room.
void ArchiveWriter::rewrite_header(const Entry& e, int64_t at, size_t reserved, int64_t end) {
  std::vector<uint8_t> header = entry_header(e);
  int64_t growth = int64_t(stored_header_size(header.size(), options_.encrypt_headers)) - int64_t(reserved);
  if (growth > 0) move_bytes_up(*out_, at + int64_t(reserved), end, growth);
  out_->seek(at, os::FROM_BEGIN);
  write_header(std::move(header));
  out_->seek(end + growth, os::FROM_BEGIN);
}

void ArchiveWriter::add_comment(const std::string& text, bool as_utf16) {
  Entry e;
  e.type = BLOCK_SERVICE;
  e.name.assign(SERVICE_COMMENT, SERVICE_COMMENT + 3);
  std::vector<uint8_t> data(text.begin(), text.end());
  if (as_utf16) {
    std::vector<wchar> wide(text.size() + 1);
    if (!to_wide(text.c_str(), wide.data(), int(wide.size()))) wide[0] = 0;
    size_t units = 0;
    while (wide[units]) units++;
    data.resize(units * 2);
    wide_to_le_bytes(wide.data(), data.data(), units);
    e.attributes = COMMENT_UTF16;
  }
  // The comment is readable before a password is known, unless the headers are encrypted anyway.
  write_record(e, data, options_.encrypt_headers);
}

// Service records never share solid state with the files: an encoder of their own.
void ArchiveWriter::write_record(Entry& e, const std::vector<uint8_t>& data, bool encrypted) {
  e.unpacked_size = data.size();
  Packing packing;
  std::unique_ptr<StreamEncoder> own;
  if (encoder_ && !data.empty()) own = make_encoder(false);
  packing.encoder = own.get();
  packing.encrypted = encrypted;
  MemorySource source(data.data(), data.size());
  write_entry(e, source, packing);
}

void ArchiveWriter::add_directory(const std::u16string& name, uint32_t attributes, const FileTimes& times) {
  Entry e;
  EncodedName encoded = encode_name(name);
  e.name = encoded.field;
  e.flags = ENTRY_DIRECTORY | (encoded.has_unicode ? ENTRY_UNICODE : 0);
  e.version = FOLDER_VERSION;
  e.attributes = attributes;
  e.times = times;
  std::vector<uint8_t> header = entry_header(e);
  make_room(stored_header_size(header.size(), options_.encrypt_headers));
  write_header(std::move(header));
}

EntryResult ArchiveWriter::add_file(const std::u16string& name, uint32_t attributes, const FileTimes& times,
                                    File& source, uint64_t size) {
  Entry e;
  EncodedName encoded = encode_name(name);
  e.name = encoded.field;
  e.flags = encoded.has_unicode ? ENTRY_UNICODE : 0;
  e.attributes = attributes;
  e.times = times;

  e.unpacked_size = size;
  Packing packing;
  packing.encoder = encoder_.get();
  packing.solid = options_.solid && compressed_before_;
  packing.keep_packed = options_.solid;
  packing.encrypted = !options_.password.empty();
  compressed_before_ = compressed_before_ || encoder_ != nullptr;
  FileSource file(source);
  write_entry(e, file, packing);
  return {e.unpacked_size, e.packed_size, e.method};
}

void ArchiveWriter::add_service(const char* name, const std::vector<uint8_t>& service_data,
                                const std::vector<uint8_t>& data) {
  Entry e;
  e.type = BLOCK_SERVICE;
  e.name.assign(name, name + strlen(name));
  e.service_data = service_data;
  write_record(e, data, !options_.password.empty());
}

void ArchiveWriter::finish() { write_header(BlockBuilder(BLOCK_END, 0).finish()); }

}  // namespace pack
