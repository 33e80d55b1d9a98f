// Forced into every GoogleTest translation unit of the cross build: the win32
// thread model of mingw-w64 has no std::mutex, which GoogleTest's Notification
// needs. GoogleTest uses it only for its own thread tests, so waiting by
// polling an atomic flag is enough.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : notified_(false) {}
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_ = true; }
  void WaitForNotification() {
    while (!notified_) {
    }
  }

 private:
  std::atomic<bool> notified_;
};

}  // namespace internal
}  // namespace testing
