#include "pack/match_window.h"

#include <cassert>

namespace pack {

MatchWindow::MatchWindow() : buffer_(2 * lz::WINDOW_SIZE + MAX_BLOCK + HASH_LOOKAHEAD) {}

void MatchWindow::slide() {
  assert(end_ >= lz::WINDOW_SIZE);
  std::memmove(buffer_.data(), buffer_.data() + lz::WINDOW_SIZE, end_ - lz::WINDOW_SIZE);
  end_ -= lz::WINDOW_SIZE;
  start_ = start_ > lz::WINDOW_SIZE ? start_ - lz::WINDOW_SIZE : 0;
}

void MatchWindow::append(const uint8_t* bytes, size_t count) {
  assert(end_ + count <= buffer_.size());
  std::memcpy(buffer_.data() + end_, bytes, count);
  end_ += static_cast<uint32_t>(count);
}

}  // namespace pack
