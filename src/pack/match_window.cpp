/*
 * Moves and fills the single match buffer: slide shifts the held bytes down one window, and append
 * reads from a ByteSource until count bytes arrive or a read returns zero.
 */
#include "pack/match_window.h"

#include <cassert>

namespace pack {

MatchWindow::MatchWindow() : buffer_(2 * lz::WINDOW_SIZE + MAX_BLOCK + HASH_LOOKAHEAD) {}

void MatchWindow::slide() {
  assert(end_ >= lz::WINDOW_SIZE);
  std::memmove(buffer_.data(), buffer_.data() + lz::WINDOW_SIZE, end_ - lz::WINDOW_SIZE);
  end_ -= lz::WINDOW_SIZE;
  // A start inside the dropped window clamps to 0.
  start_ = start_ > lz::WINDOW_SIZE ? start_ - lz::WINDOW_SIZE : 0;
}

size_t MatchWindow::append(ByteSource& source, size_t count) {
  assert(end_ + count <= buffer_.size());
  size_t added = 0;
  while (added < count) {
    size_t got = source.read(buffer_.data() + end_ + added, count - added);
    if (got == 0) break;
    added += got;
  }
  end_ += static_cast<uint32_t>(added);
  return added;
}

}  // namespace pack
