// zep create and zep sfx: pack files and folders into an archive, optionally
// behind the installer stub with a script as the archive comment.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "archive/format.h"
#include "collect.h"
#include "commands.h"
#include "console_ops.h"
#include "installer_checksum.h"
#include "installer_resources.h"
#include "interrupt_cleanup.h"
#include "pack/archive_writer.h"
#include "pack/pe_image.h"
#include "platform/charset.h"
#include "platform/dirs.h"
#include "platform/error_state.h"
#include "platform/file.h"
#include "platform/os.h"
#include "platform/terminal.h"
#include "platform/user_ops.h"
#include "report.h"
#include "script_check.h"
#include "service_specs.h"
#include "spool_file.h"
#include "stored_times.h"
#include "stub_file.h"
#include "volume_files.h"
#include "whole_file.h"
#include "windows_names.h"

namespace {

// Asks the system for the absolute form of a path and falls back to the path as given when that
// fails, so the output and each input can be compared in one form.
std::string full_path(const std::string& path) {
  char out[NAME_SIZE];
  return os::full_path_name(path.c_str(), out, sizeof out) ? out : path;
}

// An archive name for the console, in the ANSI code page.
std::string display_name(const std::u16string& name) {
  // Four bytes per name unit leaves room for a full-length name converted to the narrow code page;
  // a name that cannot be converted is shown as "?".
  char text[NAME_SIZE * 4];
  return to_narrow(reinterpret_cast<const wchar*>(name.c_str()), text, sizeof text) ? text : "?";
}

// Prints the message and hands back the code, so a caller can report and leave with a single
// return statement.
int fail(const std::string& message, int code) {
  print_error(message);
  return code;
}

// Names an installer could not write as packed: warnings, or with strict
// errors that stop the run before anything is written.
bool check_windows_names(const std::vector<InputEntry>& entries, bool strict) {
  // With --strict every problem is printed as an error and the run stops, for example "nothing
  // written: 2 names Windows cannot hold (--strict)". Without it the problems are warnings, the
  // exit code becomes EXIT_WARNING and packing goes on.
  std::vector<std::u16string> names;
  for (const InputEntry& e : entries) names.push_back(e.name);
  std::vector<std::string> problems = windows_name_problems(names);
  for (const std::string& problem : problems) (strict ? print_error : print_warning)(problem);
  if (problems.empty()) return true;
  if (strict) {
    print_error("nothing written: " + std::to_string(problems.size()) + " name" + (problems.size() == 1 ? "" : "s") +
                " Windows cannot hold (--strict)");
    return false;
  }
  SetExitCode(EXIT_WARNING);
  return true;
}

// The streams and security descriptors given for an entry follow it.
void add_records(pack::ArchiveWriter& writer, const std::vector<ServiceSpec>& specs, const InputEntry& entry) {
  // Must run after the entry itself has been added, because each matching record is written where
  // the writer stands. An entry may match several specs, and then gets several records.
  for (const ServiceSpec& spec : specs)
    if (spec_matches(spec, entry)) writer.add_service(spec.record.c_str(), spec.service_data, spec.data);
}

// Writes the archive (behind stub_bytes when given) into output.
int write_archive(const Arguments& args, ConsoleOps& ops, const std::string& output, const std::vector<Operand>& inputs,
                  const std::string* stub_bytes, const std::string& comment_file, bool windows_stub = false) {
  pack::WriterOptions options;
  // Header encryption is checked before any password is asked for, so a run that cannot succeed
  // never prompts.
  if (args.encrypt_headers && !ops.has_password_source())
    return fail("--encrypt-headers needs a password (-p, --password-file or --password-env)", EXIT_USAGE);
  // new_password may read a file or variable, or ask twice on the terminal; it prints its own
  // message, so only the code is returned here.
  if (ops.has_password_source() && !ops.new_password(options.password)) return EXIT_USAGE;

  std::vector<InputEntry> entries;
  std::string error;
  if (int code = collect_inputs(inputs, args.follow_links, entries, error)) return fail(error, code);
  // Every name is checked before the output is created, so a name that is too long leaves nothing
  // behind.
  for (const InputEntry& e : entries)
    if (!pack::name_fits(e.name)) return fail("name too long to store: " + e.disk_path, EXIT_USAGE);
  if (!check_windows_names(entries, args.strict)) return EXIT_USAGE;
  StoredTimes stored_times;
  if (!stored_times_from(args.mtime, stored_times, error)) return fail(error, EXIT_USAGE);
  // The --mtime rule is applied once to every entry's times, folders included, before anything is
  // written.
  for (InputEntry& e : entries) apply_stored_times(stored_times, e.times);

  std::string comment;
  // An empty comment_file means no comment. A comment file that exists but is empty also adds no
  // comment, because add_comment is only called for a non-empty text.
  if (!comment_file.empty() && !read_whole_file(comment_file, comment))
    return fail("cannot read " + comment_file, EXIT_OPEN);

  std::vector<ServiceSpec> specs;
  if (!read_service_specs(args.streams, args.acls, specs, error)) return fail(error, EXIT_USAGE);
  // The flag is ORed across all entries, so a spec counts as used when at least one entry matches
  // it.
  for (ServiceSpec& spec : specs)
    for (const InputEntry& e : entries) spec.used = spec.used || spec_matches(spec, e);
  // A record that would attach to nothing is a usage error, raised before any output file exists.
  for (const ServiceSpec& spec : specs)
    if (!spec.used) return fail("no packed entry " + spec.path + " to attach a record to", EXIT_USAGE);

  // Until they are renamed the volumes are unfinished outputs: a fatal error
  // or a user break (Ctrl-C, polled through keep_responsive) deletes them.
  bool split = args.volume_size != 0;
  // With --volume-size the first file gets a volume name derived from the output name; otherwise
  // the output name is used as it is. Overwrite::ALWAYS allows an existing file to be replaced.
  VolumeFiles files(split ? first_volume_name(output, args.old_volume_names) : output, args.old_volume_names,
                    args.overwrite == Overwrite::ALWAYS);
  // Registered before the first output is created, so a break that arrives during create_first or
  // later still removes it.
  remove_unfinished_outputs_at_exit();
  // create_first has already reported the failure and set error_state, so only its code is
  // returned.
  if (!files.create_first()) return error_state.exit_code;
  File& out = files.first();
  // The stub goes first so the archive starts right behind it. The 32-bit length cast relies on
  // run_sfx having refused stubs larger than the search limit.
  if (stub_bytes) out.write(stub_bytes->data(), uint32_t(stub_bytes->size()));

  options.level = args.level;
  // Only the exact texts "lz" and "ppmd" choose a method; any other text, including an empty one,
  // leaves the choice to the writer.
  options.method = args.method == "lz"     ? pack::Method::LZ
                   : args.method == "ppmd" ? pack::Method::PPMD
                                           : pack::Method::AUTO;
  options.ppm_order = args.ppm_order;
  options.ppm_memory_mb = args.ppm_memory_mb;
  // hardware_concurrency may return 0 when it cannot tell, so std::max keeps at least one thread.
  // An explicit --threads value is used unchanged.
  options.threads = args.threads ? int(args.threads) : int(std::max(1u, std::thread::hardware_concurrency()));
  options.encrypt_headers = args.encrypt_headers;
  options.legacy_key_derivation = args.legacy_key_derivation;
  options.solid = args.solid;
  options.filters = args.filters;
  options.store_creation_time = args.store_ctime;
  options.store_access_time = args.store_atime;
  options.volume_size = args.volume_size;
  options.old_volume_names = args.old_volume_names;
  // The writer is given the whole volume set as well as the first file, so it can go on into
  // further volumes once one is full.
  pack::ArchiveWriter writer(out, options, &files);
  if (!comment.empty()) writer.add_comment(comment, args.comment_utf16);

  // Only the first volume's name is compared, so only that file is guarded against being packed
  // into itself.
  std::string output_full = full_path(files.names()[0]);
  uint64_t total_size = 0;
  for (const InputEntry& e : entries) total_size += e.size;
  uint64_t total_in = 0, total_out = 0, done = 0;
  size_t failed = 0;
  for (const InputEntry& e : entries) {
    // Called once per entry, so a user break is noticed between entries.
    keep_responsive();
    if (e.is_dir) {
      writer.add_directory(e.name, e.attributes, e.times);
      add_records(writer, specs, e);
      continue;
    }
    // A skipped self-match still counts in the entry total of the summary, but not as a failure.
    if (full_path(e.disk_path) == output_full) continue;  // never pack the archive into itself
    File source;
    print_file_note("Adding " + shown_name(display_name(e.name)));
    // An input that cannot be opened is reported, sets EXIT_OPEN and is counted; the other entries
    // are still packed.
    if (!source.open_or_report(e.disk_path.c_str(), nullptr)) {
      SetExitCode(EXIT_OPEN);
      failed++;
      continue;
    }
    // The progress line follows this source from done bytes out of total_size; passing nullptr
    // afterwards stops it from following a File that is about to be destroyed.
    ops.track_packing(&source, done, total_size);
    pack::EntryResult result = writer.add_file(e.name, e.attributes, e.times, source, e.size);
    ops.track_packing(nullptr, 0, 0);
    // done moves forward by the size found when collecting the inputs, not by the bytes actually
    // read, so the next file's progress starts from a predictable point.
    done += e.size;
    add_records(writer, specs, e);
    total_in += result.unpacked_size;
    total_out += result.packed_size;
  }
  // The installer checksum covers the whole file, so it can only be computed once the writer has
  // finished the archive.
  writer.finish();
  // windows_stub is only true when run_sfx passes a stub, so stub_bytes is non-null here.
  if (windows_stub) write_installer_checksum(out, pack::pe_checksum_offset(*stub_bytes));
  // Renames the finished outputs into place; until then they stay recorded for removal.
  if (!files.put_in_place()) return error_state.exit_code;
  if (split)
    for (const std::string& name : files.names()) print_note("Volume " + name);
  char summary[160];
  // For example, 3 entries with one failure, 1000 bytes in and 250 out give "3 entries, 1 failed,
  // 1000 bytes packed to 250 (25.0%)". The temporary string behind the failure text lives until
  // the end of this full expression, so its c_str() is still valid inside snprintf. With nothing
  // read, the ratio shows as 100.0%.
  std::snprintf(summary, sizeof summary, "%zu %s%s, %llu bytes packed to %llu (%.1f%%)", entries.size(),
                entries.size() == 1 ? "entry" : "entries",
                failed ? (", " + std::to_string(failed) + " failed").c_str() : "",
                static_cast<unsigned long long>(total_in), static_cast<unsigned long long>(total_out),
                total_in ? 100.0 * double(total_out) / double(total_in) : 100.0);
  print_note(summary);
  // May carry a warning set earlier, for example by check_windows_names or by a failed input.
  return error_state.exit_code;
}

}  // namespace

int run_create(const Arguments& args, ConsoleOps& ops) {
  // Operand 0 is the archive and every later operand is an input, so at least two operands are
  // needed.
  if (args.operands.size() < 2) return fail("usage: zep create [options] ARCHIVE PATH...", EXIT_USAGE);
  std::vector<Operand> inputs(args.operands.begin() + 1, args.operands.end());
  // The archive's name is never below a -C folder, as in tar.
  const std::string& archive = args.operands[0].text;
  // "-" means the archive goes to standard output; any other name is written directly.
  if (archive != "-") return write_archive(args, ops, archive, inputs, nullptr, args.comment_file);

  if (stdout_is_terminal()) return fail("refusing to write an archive to a terminal", EXIT_USAGE);
  if (args.volume_size) return fail("volumes need names: --volume-size cannot write to stdout", EXIT_USAGE);
  // Notes move to stderr so that stdout carries only archive bytes.
  set_notes_to_stderr();
  SpoolFile spool;
  // The archive is first built in a spool file, because writing it needs seeking, and is only
  // copied to stdout when the run ended with at most a warning.
  int code = write_archive(args, ops, spool.path(), inputs, nullptr, args.comment_file);
  std::string error;
  if (code <= EXIT_WARNING && !spool.send_to_stdout(error)) return fail(error, EXIT_WRITE);
  return code;
}

int run_sfx(const Arguments& args, ConsoleOps& ops) {
  // Here every operand is an input; the output comes from -o.
  if (args.output.empty() || args.operands.empty())
    return fail("usage: zep sfx [--stub STUB] [--script FILE] -o OUTPUT.exe [options] PATH...", EXIT_USAGE);
  if (!args.comment_file.empty()) return fail("zep sfx takes the comment from --script", EXIT_USAGE);
  StubFile stub_file;
  std::string error;
  // An empty stub path means no stub was found at all, which is a usage error; a stub that was
  // found but cannot be read is an open error.
  if (!find_stub(args.stub, stub_file, error)) return fail(error, stub_file.path.empty() ? EXIT_USAGE : EXIT_OPEN);
  if (!check_stub(stub_file, error)) return fail(error, EXIT_USAGE);
  if (args.verbose) std::fprintf(stderr, "zep: stub %s (%s)\n", stub_file.path.c_str(), stub_file.where.c_str());
  bool resources = !args.icon.empty() || !args.picture.empty() || !args.version_info.empty();
  if (resources && !stub_file.is_windows)
    return fail("--icon, --picture and --version-info need a Windows stub", EXIT_USAGE);
  // The resources are changed in the stub's bytes in memory, which is why the size limit below is
  // checked only afterwards.
  if (!apply_installer_resources(args, stub_file.bytes, error)) return fail(error, EXIT_USAGE);
  const std::string& stub = stub_file.bytes;
  // The installer looks for its archive only this far into its own file.
  if (stub.size() > zep::SFX_SEARCH_READ)
    return fail("the stub " + stub_file.path + " is too large: the archive must start within its first 512 KB",
                EXIT_USAGE);
  if (!args.script.empty()) {
    std::string script;
    if (!read_whole_file(args.script, script)) return fail("cannot read " + args.script, EXIT_OPEN);
    // The installer ignores what it does not understand: say so here, before it ships.
    std::vector<std::string> warnings = check_script(script);
    for (const std::string& warning : warnings)
      (args.strict ? print_error : print_warning)(args.script + ":" + warning);
    // With --strict any script warning stops the run before an installer is written; without it
    // the warnings only lower the exit code to EXIT_WARNING.
    if (!warnings.empty() && args.strict) return fail("no installer written: the script has mistakes", EXIT_USAGE);
    if (!warnings.empty()) SetExitCode(EXIT_WARNING);
  }
  // The script file becomes the archive comment, and a Windows stub also gets its header checksum
  // once the archive is written.
  return write_archive(args, ops, args.output, args.operands, &stub, args.script, stub_file.is_windows);
}
