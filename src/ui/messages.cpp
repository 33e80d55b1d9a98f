/*
 * Message texts and their translations. load_translations finds a "***messages**" block in the
 * program file before the archive and decodes it into lines of key="text". translate_text looks
 * texts up there by a hash key. load_message takes a text from the resources or the built-in table
 * and passes it through translate_text. The block stays in translations until free_translations;
 * with no block, every text comes back unchanged.
 */
#include "ui/messages.h"

#include "archive/format.h"
#include "crypt/crc32.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr int MESSAGE_SIZE = 256;
constexpr int BLOCK_SIZE = 65536;
constexpr int SCAN_READS = 64;
constexpr int SCAN_CHUNK = 8192;
constexpr int SCAN_OVERLAP = 16;
// Raw CR and LF in the block become this, so an escaped \n can stay inside one text as a real
// newline.
constexpr char FF = 12;  // line separator of the decoded block

struct Translations {
  char* block = nullptr;
  int length = 0;
  bool right_to_left = false;
} translations;

// The marker is assembled at run time, like the archive signature, so that
// the scan does not find this program's own copy of it.
void make_marker(char* out) {
  const char* stars = "**";
  copy_text(out, stars, 3);
  append_text(out, "*messages**", 14);
}

// Decodes escapes and line separators in place; returns the new length.
int decode_block(char* text, int length) {
  // out never passes i, so decoding in place never overwrites a byte not yet read. Example: the
  // four bytes a, backslash, n, b shrink to three: a, newline, b.
  int out = 0;
  for (int i = 0; i < length; i++) {
    char c = text[i];
    if (c == '\\' && i + 1 < length) {
      char n = text[i + 1];
      // A backslash before any other character is kept, and the character after it is handled on
      // its own.
      char decoded = n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n == '"' ? '"' : n == '\\' ? '\\' : 0;
      if (decoded) {
        text[out++] = decoded;
        i++;
        continue;
      }
    }
    text[out++] = (c == '\r' || c == '\n') ? FF : c;
  }
  text[out] = 0;
  return out;
}

// Scans the file up to the archive signature for the marker.
bool find_marker(File& file, i64* marker_position) {
  char marker[16];
  make_marker(marker);
  u8 signature[zep::SIGNATURE_SIZE];
  zep::signature(signature);
  char* chunk = static_cast<char*>(mem_alloc(SCAN_CHUNK));
  if (!chunk) return false;
  bool found = false;
  // The scan makes at most 64 reads of 8192 bytes. Consecutive reads overlap by 16 bytes, so a
  // marker split across two chunks is found in the later one.
  for (int pass = 0; pass < SCAN_READS && !found; pass++) {
    i64 position = file.tell();
    int got = file.read(chunk, SCAN_CHUNK);
    if (got < SCAN_OVERLAP) break;
    int i = 0;
    for (; i <= got - SCAN_OVERLAP; i++) {
      // The marker is 13 characters. Start positions in the last 15 bytes of a chunk are checked
      // only in the next read.
      if (memcmp(chunk + i, marker, 13) == 0) {
        *marker_position = position + i;
        found = true;
        break;
      }
      // The marker is checked before the signature, so at one position the marker wins; the scan
      // never looks past the signature.
      if (memcmp(chunk + i, signature, 6) == 0) break;
    }
    // An inner loop that broke early without a find stopped at the signature. Running off the end
    // of the chunk goes on with the next read.
    if (!found && i <= got - SCAN_OVERLAP) break;  // the archive starts here
    // Rewinds 16 bytes so that the next chunk starts at the first start position not yet checked.
    file.seek(position + got - SCAN_OVERLAP, os::FROM_BEGIN);
  }
  mem_free(chunk);
  return found;
}

// The text of the block line whose key matches, copied into out (256 bytes).
bool find_translation(const char* key, char* out) {
  const char* p = translations.block;
  const char* end = p + translations.length;
  while (p < end) {
    while (p < end && *p == FF) p++;
    const char* line_end = p;
    while (line_end < end && *line_end != FF) line_end++;
    // A line matches when it starts with the 8-digit key followed by =". Example: a key followed
    // by ="Hallo" gives Hallo, the text up to the line's last quote. If no quote follows the
    // opening one, the text runs to the line's end.
    if (line_end - p >= 10 && memcmp(p, key, 8) == 0 && p[8] == '=' && p[9] == '"') {
      const char* text = p + 10;
      const char* close = line_end;
      while (close > text && close[-1] != '"') close--;
      if (close > text)
        close--;  // the closing quote
      else
        close = line_end;
      int n = int(close - text);
      // Longer texts are cut to 255 characters, so out's 256 bytes keep room for the terminator.
      if (n > MESSAGE_SIZE - 1) n = MESSAGE_SIZE - 1;
      memcpy(out, text, size_t(n));
      out[n] = 0;
      return true;
    }
    p = line_end;
  }
  return false;
}

#ifdef _WIN32
// The texts come from the program's resources.
const char* builtin_text(int) { return ""; }
#else
// Programs without resources carry the string table themselves.
struct StringEntry {
  int id;
  const char* text;
};
const StringEntry string_table[] = {
#define STRING(id, name, text) {id, text},
#define QUOTE "\""
#include "ui/string_table.inc"
#undef STRING
#undef QUOTE
};

const char* builtin_text(int id) {
  for (const StringEntry& entry : string_table)
    if (entry.id == id) return entry.text;
  return "";
}
#endif

}  // namespace

void load_translations(const char* module_path, const wchar* module_wide_path) {
  File file;
  if (!file.open(module_path, module_wide_path, false, true)) return;
  i64 marker_position = 0;
  if (!find_marker(file, &marker_position)) return;
  file.seek(marker_position, os::FROM_BEGIN);
  // The bytes beyond BLOCK_SIZE leave room for the terminator written at got.
  char* block = static_cast<char*>(mem_alloc(BLOCK_SIZE + 1024));
  if (!block) return;
  int got = file.read(block, BLOCK_SIZE);
  if (got < 0) got = 0;
  block[got] = 0;
  translations.block = block;
  // strlen is used rather than got, so the block ends at its first NUL byte.
  translations.length = decode_block(block, int(strlen(block)));
  char layout[MESSAGE_SIZE];
  // This lookup works only because translations.block is already set. The source "LTR" in context
  // "LTR" picks the layout: a translation reading "RTL" turns on right-to-left, while anything
  // else, or no entry, keeps left-to-right.
  translate_text("LTR", layout, "LTR", '$');
  translations.right_to_left = strcmp(layout, "RTL") == 0;
}

void free_translations() {
  mem_free(translations.block);
  translations = Translations{};
}

bool translations_right_to_left() { return translations.right_to_left; }

void translate_text(const char* source, char* out, const char* context, char type) {
  if (translations.block) {
    u8 kind = u8(type);
    // The key is the inverted CRC-32 over the type byte, then the context if any, then the source,
    // written as eight lowercase hex digits. An empty source still gets a key from type and
    // context, which is how dialog_hook fetches scale factors.
    u32 crc = crc32_update(0xFFFFFFFF, &kind, 1);
    if (context) crc = crc32_update(crc, context, strlen(context));
    crc = crc32_update(crc, source, strlen(source));
    char key[16];
    format(key, "%08x", ~crc);
    if (find_translation(key, out)) return;
  }
  // Translating in place without a match leaves the text as it is.
  if (out != source) copy_text(out, source, MESSAGE_SIZE);
}

const char* load_message(int id) {
  static char buffers[8][MESSAGE_SIZE];
  static int next = 0;
  // Each call takes the next of the eight buffers, so several results can be used together, for
  // example in one format call.
  next = (next + 1) % 8;
  char* buffer = buffers[next];
  memset(buffer, 0, MESSAGE_SIZE);
  // An id that the resources lack falls back to the built-in table.
  if (!os::load_string(id, buffer, MESSAGE_SIZE)) copy_text(buffer, builtin_text(id), MESSAGE_SIZE);
  // String-table texts are looked up with type 's' and no context.
  translate_text(buffer, buffer, nullptr, 's');
  return buffer;
}

bool format_message(char* out, MessageId id, const char* argument) {
  const char* text = load_message(id);
  // An id with no text in either source yields no line.
  if (!*text) return false;
  format(out, text, argument ? argument : "");
  return true;
}
