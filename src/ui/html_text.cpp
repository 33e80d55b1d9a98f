#include "ui/html_text.h"

#include "platform/memory.h"
#include "platform/text.h"

namespace {

const char STYLE[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

bool starts_nocase(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

bool is_line_break(const char* p) { return p[0] == '\r' && p[1] == '\n'; }

}  // namespace

bool looks_like_html(const char* text) {
  size_t length = strlen(text);
  for (size_t i = 0; i + 1 < length; i++) {
    if (text[i] != '<' || text[i + 1] != '/') continue;
    for (size_t at = i + 2; at <= i + 19 && at < length; at++)
      if (text[at] == '>') return true;
  }
  return false;
}

void plain_to_html(char* text) {
  size_t length = strlen(text);
  // Worst case every character becomes "&nbsp;": the caller's buffer holds
  // that, the copy being read from does too.
  char* out = static_cast<char*>(mem_alloc(length * 6 + 256));
  if (!out) return;
  size_t n = 0;
  memcpy(out, STYLE, sizeof STYLE - 1);
  n += sizeof STYLE - 1;
  for (size_t i = 0; i < length;) {
    if (is_line_break(text + i) && is_line_break(text + i + 2)) {
      size_t pairs = 0;
      while (is_line_break(text + i)) {
        pairs++;
        i += 2;
      }
      for (size_t k = 1; k < pairs; k++) {
        memcpy(out + n, "<br>", 4);
        n += 4;
      }
      continue;
    }
    if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') {
      memcpy(out + n, "&nbsp;", 6);
      n += 6;
    } else {
      out[n++] = text[i];
    }
    i++;
  }
  memcpy(text, out, n);
  text[n] = 0;
  mem_free(out);
}

char* html_to_plain(const char* text, bool is_html) {
  size_t length = strlen(text);
  char* out = static_cast<char*>(mem_alloc(length + 1));
  if (!out) return nullptr;
  size_t n = 0;
  auto put = [&](char c) {
    if (c == ' ' && n > 0 && out[n - 1] == ' ') return;
    out[n++] = c;
  };
  for (const char* p = text; *p;) {
    if (*p != '<') {
      char c = *p++;
      if (is_html && (c == '\r' || c == '\n')) c = ' ';
      if (is_html && c == '&') {
        const char* end = p;
        while (*end && *end != ';' && end - p < 20) end++;
        if (*end == ';') {
          p = end + 1;
          continue;
        }
      }
      put(c);
      continue;
    }
    // Line breaks are not blanks: they end a run of blanks and start none.
    if (starts_nocase(p, "</p>")) {
      memcpy(out + n, "\r\n\r\n", 4);
      n += 4;
    } else if (starts_nocase(p, "<br>")) {
      memcpy(out + n, "\r\n", 2);
      n += 2;
    }
    // The output never outgrows the input: each break replaces a longer tag.
    const char* close = starts_nocase(p, "<style>") ? "</style>" : ">";
    const char* end = strstr(p, close);
    p = end ? end + strlen(close) : p + strlen(p);
  }
  out[n] = 0;
  return out;
}

char* fallback_text(const char* text) {
  size_t length = strlen(text);
  char* buffer = static_cast<char*>(mem_alloc(length * 6 + 256));
  if (!buffer) return nullptr;
  memcpy(buffer, text, length + 1);
  if (!looks_like_html(buffer)) plain_to_html(buffer);
  // The converted text has its style tag: it is HTML now, and its single
  // line breaks become blanks.
  char* plain = html_to_plain(buffer, looks_like_html(buffer));
  mem_free(buffer);
  return plain;
}
