/*
 * Draws one throttled progress line on stderr from the single static ProgressLine. update records
 * the first call's tick and waits FIRST_DRAW_MS before drawing. After that it redraws at most
 * every REDRAW_MS, with a bar, percent, rate and time left. clear erases the line only if one is
 * shown.
 */
#include "progress_line.h"

#include <cstdio>
#include <string>

#include "platform/os.h"
#include "platform/terminal.h"

namespace {

// Short runs show no progress; a drawn line is redrawn at most this often.
constexpr uint32_t FIRST_DRAW_MS = 500;
constexpr uint32_t REDRAW_MS = 100;

std::string rate_text(double bytes_per_second) {
  const char* units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
  int unit = 0;
  while (bytes_per_second >= 1024 && unit < 3) bytes_per_second /= 1024, unit++;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", bytes_per_second, units[unit]);
  return text;
}

std::string time_text(double seconds) {
  long s = long(seconds + 0.5);
  char text[32];
  // For example, 3725 seconds show as "1:02:05", and 125 seconds as "2:05".
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

ProgressLine& progress_line() {
  static ProgressLine line;
  return line;
}

void ProgressLine::update(const char* verb, uint64_t done, uint64_t total) {
  if (!enabled_ || total == 0) return;
  uint32_t now = os::tick_count();
  // 0 marks "not started", so a tick of 0 is taken as 1.
  if (!started_) started_ = now ? now : 1;
  // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
  uint32_t elapsed = now - started_;
  if (elapsed < FIRST_DRAW_MS || (shown_ && now - last_drawn_ < REDRAW_MS)) return;
  last_drawn_ = now;
  if (done > total) done = total;
  double seconds = elapsed / 1000.0;
  double rate = double(done) / seconds;
  // The percent is truncated, for example 3 of 8 gives 37. It is computed after done has been
  // capped at total.
  std::string tail = " " + std::to_string(int(done * 100 / total)) + "% " + rate_text(rate);
  if (rate > 0 && done < total) tail += " ETA " + time_text(double(total - done) / rate);
  std::string head = std::string(verb) + " [";
  // One column short of the width: a full line would wrap on some terminals.
  int width = terminal_columns() - 1 - int(head.size() + tail.size() + 1);
  std::string line = head;
  // A bar narrower than four columns is left out, and the brackets stay empty.
  if (width >= 4) {
    int filled = int(double(width) * double(done) / double(total));
    line += std::string(size_t(filled), '#') + std::string(size_t(width - filled), '.');
  }
  line += "]" + tail;
  // \r returns to the start of the line, and \033[K erases what an earlier, longer line left
  // behind.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}
