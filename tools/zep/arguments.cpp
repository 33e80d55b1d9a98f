/*
 * Turns argv into an Arguments record in one left-to-right pass. Words that are not options fill
 * the subcommand first and then the operands, and everything after "--" is an operand. Options are
 * matched by a fixed chain of comparisons; those that take a value go through a lambda that reads
 * "--name=value" or the next word. The first error stops the pass with a message, and sizes go
 * through parse_size, which turns overflow and unknown suffixes into 0.
 */
#include "arguments.h"

#include <stdlib.h>

#include "pack/ppm_encoder.h"
#include "unpack/ppm_model.h"

namespace {

// More would only share the same few processors.
constexpr unsigned MAX_THREADS = 64;

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A size with an optional k, m or g suffix (powers of 1024); 0 when unusable.
uint64_t parse_size(const std::string& text) {
  size_t digits = 0;
  uint64_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // Stops before value * 10 + 9 could pass UINT64_MAX, so an overlong number gives 0, the
    // unusable marker.
    if (value > (UINT64_MAX - 9) / 10) return 0;
    value = value * 10 + uint64_t(text[digits++] - '0');
  }
  // Text without leading digits, such as "k" or "", is unusable.
  if (digits == 0) return 0;
  std::string suffix = text.substr(digits);
  int shift = suffix.empty()                   ? 0
              : suffix == "k" || suffix == "K" ? 10
              : suffix == "m" || suffix == "M" ? 20
              : suffix == "g" || suffix == "G" ? 30
                                               : -1;
  // The value must survive the shift: "16m" gives 16 << 20 = 16777216. Any suffix other than the
  // six letters sets shift to -1 and returns 0.
  if (shift < 0 || value > (UINT64_MAX >> shift)) return 0;
  return value << shift;
}

}  // namespace

bool parse_arguments(int argc, char** argv, Arguments& out, std::string& error) {
  // argv[0], the program's own name, is skipped.
  std::vector<std::string> args(argv + 1, argv + argc);
  bool options_done = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    // Options that take a value accept "--name value" and "--name=value".
    auto value = [&](const char* name, std::string& target) {
      std::string with_equals = std::string(name) + "=";
      if (starts_with(a, with_equals.c_str())) {
        target = a.substr(with_equals.size());
        return true;
      }
      if (a != name) return false;
      if (i + 1 >= args.size()) {
        error = std::string("option ") + name + " needs a value";
        return true;
      }
      target = args[++i];
      return true;
    };
    std::string text;
    // A lone "-" counts as an operand, and so does every word once "--" has been seen.
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      if (out.command.empty())
        out.command = a;
      else
        out.operands.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "-h" || a == "--help") {
      out.help = true;
    } else if (a == "-q" || a == "--quiet") {
      out.quiet = true;
    } else if (a == "--solid") {
      out.solid = true;
    } else if (a == "--comment-utf16") {
      out.comment_utf16 = true;
    } else if (a == "--encrypt-headers") {
      out.encrypt_headers = true;
    } else if (a == "--legacy-key-derivation") {
      out.legacy_key_derivation = true;
    } else if (a == "--strict") {
      out.strict = true;
    } else if (a == "--follow-links") {
      out.follow_links = true;
    } else if (a == "--old-volume-names") {
      out.old_volume_names = true;
    } else if (value("--volume-size", text)) {
      // The error.empty() test keeps the missing-value message from being overwritten; a result of
      // 0 covers both bad text and a zero size.
      if (error.empty() && (out.volume_size = parse_size(text)) == 0)
        error = "the volume size must be a number of bytes, with k, m or g";
    } else if (value("--stream", text)) {
      out.streams.push_back(text);
    } else if (value("--acl", text)) {
      out.acls.push_back(text);
    } else if (a == "--ctime") {
      out.store_ctime = true;
    } else if (a == "--atime") {
      out.store_atime = true;
    } else if (a == "-y" || a == "--overwrite=always") {
      out.overwrite = Overwrite::ALWAYS;
    } else if (a == "-n" || a == "--overwrite=never") {
      out.overwrite = Overwrite::NEVER;
    } else if (a == "--overwrite=ask") {
      out.overwrite = Overwrite::ASK;
    } else if (a == "--no-filters") {
      out.filters = false;
    } else if (a == "-p" || a == "--password") {
      out.password_prompt = true;
    } else if (starts_with(a, "--password=")) {
      error = "passwords are not taken from the command line; use --password, --password-file or --password-env";
    } else if (value("-m", text) || value("--level", text) || (starts_with(a, "-m") && (text = a.substr(2), true))) {
      if (text.size() != 1 || text[0] < '0' || text[0] > '5')
        error = "the level must be 0 (store) to 5 (best)";
      else
        out.level = text[0] - '0';
    } else if (value("--method", out.method)) {
      if (out.method != "auto" && out.method != "lz" && out.method != "ppmd")
        error = "the method must be auto, lz or ppmd";
    } else if (value("--ppm-order", text)) {
      // atoi gives 0 for text without leading digits, so such text is judged only by
      // valid_ppm_order.
      out.ppm_order = unsigned(atoi(text.c_str()));
      if (!pack::valid_ppm_order(out.ppm_order)) error = "the PPMd order must be 2 to 16, or 19, 22 ... 64";
    } else if (value("--ppm-memory", text)) {
      out.ppm_memory_mb = unsigned(atoi(text.c_str()));
      if (out.ppm_memory_mb < 1 || out.ppm_memory_mb > ppm::MAX_MEMORY_MB)
        error = "the PPMd memory must be 1 to 256 MB";
    } else if (value("--threads", text)) {
      // Only one or two plain digits are read; anything else becomes 0, which the range check
      // refuses, so "0064" and "-1" both fail.
      out.threads = text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 2
                        ? unsigned(atoi(text.c_str()))
                        : 0;
      if (out.threads < 1 || out.threads > MAX_THREADS) error = "the threads must be 1 to 64";
    } else if (value("-C", out.base_dir) || value("--directory", out.base_dir) ||
               value("--comment", out.comment_file) || value("--stub", out.stub) || value("--script", out.script) ||
               value("-o", out.output) || value("--output", out.output) ||
               value("--password-file", out.password_file) || value("--password-env", out.password_env)) {
    } else {
      // Reached by any word starting with a dash that no branch above matched.
      error = "unknown option " + a;
    }
    if (!error.empty()) return false;
  }
  return true;
}
