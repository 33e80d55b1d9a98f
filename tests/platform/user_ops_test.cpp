/*
 * Tests keep_responsive, log_error and ask_password through TestOps, which records errors, output
 * lines and password questions and supplies a scripted password. The keep_responsive tests are
 * death tests, because a stop request ends the process. They show that a request is ignored until
 * about 100 ms after the first call. After that it exits with EXIT_USER_BREAK. The other tests
 * check that break_state silences ordinary errors and is set when a password is refused.
 */
#include "platform/user_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/error_state.h"
#include "platform/os.h"
#include "support/test_ops.h"

namespace {

// Each death test runs in a fresh process, where keep_responsive has not
// recorded its start yet.
class KeepResponsiveDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style runs each death test in a fresh process, as the class comment requires.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void wait_milliseconds(u32 interval) {
  u32 start = os::tick_count();
  // The unsigned difference stays correct even if the tick counter wraps during the wait.
  while (os::tick_count() - start < interval) {
  }
}

TEST_F(KeepResponsiveDeathTest, StopRequestIsIgnoredWithinTheFirst100Milliseconds) {
  // The stop request comes right after the first call, inside the grace interval, so the code
  // reaches exit(7).
  EXPECT_EXIT(
      {
        TestOps ops;
        keep_responsive();
        break_state = 1;
        keep_responsive();
        std::exit(7);
      },
      testing::ExitedWithCode(7), "");
}

TEST_F(KeepResponsiveDeathTest, StopRequestAfterTheIntervalEndsTheRunWithTheUserBreakCode) {
  // After 150 ms the grace interval is over, so the third call ends the process with
  // EXIT_USER_BREAK before exit(7) runs.
  EXPECT_EXIT(
      {
        TestOps ops;
        keep_responsive();
        wait_milliseconds(150);
        keep_responsive();  // nothing requested yet: the run goes on
        break_state = 1;
        keep_responsive();
        std::exit(7);
      },
      testing::ExitedWithCode(EXIT_USER_BREAK), "");
}

TEST(LogError, StopRequestSilencesAllButTheUnconditionalLines) {
  TestOps ops;
  log_error(MSG_CRC_FAILED, "a.txt");
  break_state = 1;
  log_error(MSG_CRC_FAILED, "b.txt");
  log_error_always(MSG_NO_MEMORY);
  // b.txt is neither shown nor counted once a stop is requested, so error_count is 2 from the two
  // lines that are shown.
  EXPECT_EQ(ops.errors, (std::vector<std::string>{"CRC failed in a.txt", "Not enough memory"}));
  EXPECT_EQ(error_count, 2);
}

TEST(LogError, MessagesWithoutTextShowNothingAndCountNothing) {
  TestOps ops;
  // This id is expected to have no text: nothing is shown and error_count stays 0. count_error
  // then adds one on its own.
  log_error(MessageId(122));
  EXPECT_TRUE(ops.lines.empty());
  EXPECT_EQ(error_count, 0);
  count_error();
  EXPECT_EQ(error_count, 1);
}

TEST(AskPassword, AsksOnceAndCachesANonEmptyAnswer) {
  TestOps ops;
  ops.password = "secret";
  char out[PASSWORD_SIZE];
  EXPECT_TRUE(ask_password(out, "a.txt"));
  // The cached answer serves b.txt, so the user is asked only once.
  EXPECT_TRUE(ask_password(out, "b.txt"));
  EXPECT_STREQ(out, "secret");
  EXPECT_EQ(ops.password_questions, 1);
}

TEST(AskPassword, RefusalRequestsAStop) {
  TestOps ops;
  char out[PASSWORD_SIZE] = "junk";
  // ops has no password, which counts as a refusal: out is cleared and break_state is set to 1.
  EXPECT_FALSE(ask_password(out, "a.txt"));
  EXPECT_STREQ(out, "");
  EXPECT_EQ(break_state, 1);
}

}  // namespace
