// One line of progress on a terminal: a bar fitted to its width, the percent,
// the rate and the time left. Nothing of it appears on a pipe or with -q, and
// it is cleared before any other output so that no text lands on the bar.
#pragma once

#include <cstdint>

class ProgressLine {
 public:
  // Whether the line may be drawn at all (stderr a terminal, not quiet).
  void enable(bool on) { enabled_ = on; }
  // verb: "Packing", "Extracting", "Testing".
  void update(const char* verb, uint64_t done, uint64_t total);
  void clear();

 private:
  bool enabled_ = false;
  bool shown_ = false;
  uint32_t started_ = 0;
  uint32_t last_drawn_ = 0;
};

ProgressLine& progress_line();
