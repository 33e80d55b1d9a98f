// zep create and zep sfx: pack files and folders into an archive, optionally
// behind the installer stub with a script as the archive comment.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "archive/format.h"
#include "collect.h"
#include "commands.h"
#include "console_ops.h"
#include "pack/archive_writer.h"
#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/os.h"
#include "platform/user_ops.h"
#include "script_check.h"
#include "service_specs.h"
#include "volume_files.h"

namespace {

bool read_whole_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

std::string full_path(const std::string& path) {
  char out[NAME_SIZE];
  return os::full_path_name(path.c_str(), out, sizeof out) ? out : path;
}

// An archive name for the console, in the ANSI code page.
std::string display_name(const std::u16string& name) {
  char text[NAME_SIZE * 4];
  return to_narrow(reinterpret_cast<const wchar*>(name.c_str()), text, sizeof text) ? text : "?";
}

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "zep: %s\n", message.c_str());
  return code;
}

// The streams and security descriptors given for an entry follow it.
void add_records(pack::ArchiveWriter& writer, const std::vector<ServiceSpec>& specs, const InputEntry& entry) {
  for (const ServiceSpec& spec : specs)
    if (spec_matches(spec, entry)) writer.add_service(spec.record.c_str(), spec.service_data, spec.data);
}

// Writes the archive (behind stub_bytes when given) into output.
int write_archive(const Arguments& args, ConsoleOps& ops, const std::string& output,
                  const std::vector<std::string>& inputs, const std::string* stub_bytes,
                  const std::string& comment_file) {
  pack::WriterOptions options;
  if (args.encrypt_headers && !ops.has_password_source())
    return fail("--encrypt-headers needs a password (-p, --password-file or --password-env)", EXIT_USAGE);
  if (ops.has_password_source() && !ops.new_password(options.password)) return EXIT_USAGE;

  std::vector<InputEntry> entries;
  std::string error;
  if (!collect_inputs(args.base_dir, inputs, args.follow_links, entries, error)) return fail(error, EXIT_OPEN);
  for (const InputEntry& e : entries)
    if (!pack::name_fits(e.name)) return fail("name too long to store: " + e.disk_path, EXIT_USAGE);

  std::string comment;
  if (!comment_file.empty() && !read_whole_file(comment_file, comment))
    return fail("cannot read " + comment_file, EXIT_OPEN);

  std::vector<ServiceSpec> specs;
  if (!read_service_specs(args.streams, args.acls, specs, error)) return fail(error, EXIT_USAGE);
  for (ServiceSpec& spec : specs)
    for (const InputEntry& e : entries) spec.used = spec.used || spec_matches(spec, e);
  for (const ServiceSpec& spec : specs)
    if (!spec.used) return fail("no packed entry " + spec.path + " to attach a record to", EXIT_USAGE);

  // Until they are renamed the volumes are unfinished outputs: a fatal error
  // or a user break (Ctrl-C, polled through keep_responsive) deletes them.
  bool split = args.volume_size != 0;
  VolumeFiles files(split ? first_volume_name(output, args.old_volume_names) : output, args.old_volume_names,
                    args.overwrite == Overwrite::ALWAYS);
  if (!files.create_first()) return error_state.exit_code;
  File& out = files.first();
  os::catch_interrupts(&break_state);
  if (stub_bytes) out.write(stub_bytes->data(), uint32_t(stub_bytes->size()));

  options.level = args.level;
  options.method = args.method == "lz"     ? pack::Method::LZ
                   : args.method == "ppmd" ? pack::Method::PPMD
                                           : pack::Method::AUTO;
  options.ppm_order = args.ppm_order;
  options.ppm_memory_mb = args.ppm_memory_mb;
  options.threads = args.threads ? int(args.threads) : int(std::max(1u, std::thread::hardware_concurrency()));
  options.encrypt_headers = args.encrypt_headers;
  options.legacy_key_derivation = args.legacy_key_derivation;
  options.solid = args.solid;
  options.filters = args.filters;
  options.store_creation_time = args.store_ctime;
  options.store_access_time = args.store_atime;
  options.volume_size = args.volume_size;
  options.old_volume_names = args.old_volume_names;
  pack::ArchiveWriter writer(out, options, &files);
  if (!comment.empty()) writer.add_comment(comment, args.comment_utf16);

  std::string output_full = full_path(files.names()[0]);
  uint64_t total_in = 0, total_out = 0;
  for (const InputEntry& e : entries) {
    keep_responsive();
    if (e.is_dir) {
      writer.add_directory(e.name, e.attributes, e.times);
      add_records(writer, specs, e);
      continue;
    }
    if (full_path(e.disk_path) == output_full) continue;  // never pack the archive into itself
    File source;
    if (!source.open_or_report(e.disk_path.c_str(), nullptr)) {
      SetExitCode(EXIT_OPEN);
      continue;
    }
    pack::EntryResult result = writer.add_file(e.name, e.attributes, e.times, source, e.size);
    add_records(writer, specs, e);
    total_in += result.unpacked_size;
    total_out += result.packed_size;
    if (!args.quiet) std::printf("Adding %s\n", display_name(e.name).c_str());
  }
  writer.finish();
  if (!files.put_in_place()) return error_state.exit_code;
  if (split && !args.quiet)
    for (const std::string& name : files.names()) std::printf("Volume %s\n", name.c_str());
  if (!args.quiet)
    std::printf("%zu entries, %llu bytes packed to %llu (%.1f%%)\n", entries.size(),
                static_cast<unsigned long long>(total_in), static_cast<unsigned long long>(total_out),
                total_in ? 100.0 * double(total_out) / double(total_in) : 100.0);
  return error_state.exit_code;
}

}  // namespace

int run_create(const Arguments& args, ConsoleOps& ops) {
  if (args.operands.size() < 2) return fail("usage: zep create [options] ARCHIVE PATH...", EXIT_USAGE);
  if (!args.script.empty() || !args.stub.empty()) return fail("--script and --stub belong to zep sfx", EXIT_USAGE);
  std::vector<std::string> inputs(args.operands.begin() + 1, args.operands.end());
  return write_archive(args, ops, args.operands[0], inputs, nullptr, args.comment_file);
}

int run_sfx(const Arguments& args, ConsoleOps& ops) {
  if (args.output.empty() || args.operands.empty())
    return fail("usage: zep sfx --stub STUB [--script FILE] -o OUTPUT.exe [options] PATH...", EXIT_USAGE);
  if (!args.comment_file.empty()) return fail("zep sfx takes the comment from --script", EXIT_USAGE);
  std::string stub_path = args.stub;
  if (stub_path.empty()) {
    const char* from_environment = std::getenv("ZEP_STUB");
    stub_path = from_environment ? from_environment : "";
  }
  if (stub_path.empty()) return fail("no installer stub: give --stub or set ZEP_STUB", EXIT_USAGE);
  std::string stub;
  if (!read_whole_file(stub_path, stub)) return fail("cannot read the stub " + stub_path, EXIT_OPEN);
  // The installer looks for its archive only this far into its own file.
  if (stub.size() > zep::SFX_SEARCH_READ)
    return fail("the stub " + stub_path + " is too large: the archive must start within its first 512 KB", EXIT_USAGE);
  if (!args.script.empty()) {
    std::string script;
    if (!read_whole_file(args.script, script)) return fail("cannot read " + args.script, EXIT_OPEN);
    // The installer ignores what it does not understand: say so here, before it ships.
    std::vector<std::string> warnings = check_script(script);
    for (const std::string& warning : warnings)
      std::fprintf(stderr, "zep: %s: %s:%s\n", args.strict ? "error" : "warning", args.script.c_str(), warning.c_str());
    if (!warnings.empty() && args.strict) return fail("no installer written: the script has mistakes", EXIT_USAGE);
    int code = write_archive(args, ops, args.output, args.operands, &stub, args.script);
    if (code == 0 && !warnings.empty()) code = EXIT_WARNING;
    return code;
  }
  return write_archive(args, ops, args.output, args.operands, &stub, args.script);
}
