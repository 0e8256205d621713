// Stop requests held back for the length of a scope and delivered when it
// ends, nested scopes included.

#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace platform {
namespace {

// Of the type a signal handler may write, and volatile so that the test rereads it after each
// raise.
volatile sig_atomic_t received = 0;

void Count(int) {
  received = received + 1;
}

class DeferTerminationTest : public ::testing::TestWithParam<int> {
 protected:
  // Installed before the test raises anything, since the default action of these signals would end
  // the process. The count is shared by all parameters and so starts again from 0.
  void SetUp() override {
    struct sigaction action {};
    action.sa_handler = Count;
    sigemptyset(&action.sa_mask);
    sigaction(GetParam(), &action, &previous_);
    received = 0;
  }
  void TearDown() override { sigaction(GetParam(), &previous_, nullptr); }
  struct sigaction previous_ {};
};

TEST_P(DeferTerminationTest, ArrivesWhenTheOutermostScopeEnds) {
  {
    DeferTermination outer;
    {
      DeferTermination inner;
      // The raise succeeds although the handler has not run: the signal is held, not refused.
      EXPECT_EQ(raise(GetParam()), 0);
      EXPECT_EQ(received, 0);
    }
    EXPECT_EQ(received, 0);
  }
  EXPECT_EQ(received, 1);
  // With no scope left the handler runs before raise returns, which takes the count from 1 to 2.
  EXPECT_EQ(raise(GetParam()), 0);
  EXPECT_EQ(received, 2);
}

// A request taken within the scope is not delivered when it ends.
TEST_P(DeferTerminationTest, TakenWithinTheScopeItNeverArrives) {
  {
    DeferTermination scope;
    EXPECT_EQ(TakeHeldTermination(), 0);
    EXPECT_EQ(raise(GetParam()), 0);
    // Taking the request also clears it, so the next call gives 0 again.
    EXPECT_EQ(TakeHeldTermination(), GetParam());
    EXPECT_EQ(TakeHeldTermination(), 0);
  }
  EXPECT_EQ(received, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, DeferTerminationTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT));

TEST(DeferTermination, LeavesOtherSignalsAndTheMaskAsTheyWere) {
  sigset_t before, inside, after;
  // With a null set the call only reads the mask, whatever its first argument.
  sigprocmask(SIG_BLOCK, nullptr, &before);
  {
    DeferTermination scope;
    sigprocmask(SIG_BLOCK, nullptr, &inside);
    EXPECT_FALSE(sigismember(&inside, SIGUSR1));
    EXPECT_FALSE(sigismember(&inside, SIGSEGV));
  }
  sigprocmask(SIG_BLOCK, nullptr, &after);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) {
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
  }
}

}  // namespace
}  // namespace platform
