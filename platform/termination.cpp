/*
 * Blocks four termination signals for the lifetime of a scope object and restores the saved mask
 * afterwards; in between, TakeHeldTermination polls for one that is pending and consumes it.
 */
#include "platform/termination.h"

#include <signal.h>

#include <initializer_list>

namespace platform {

namespace {

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  // An ignored one stays ignored: blocking it holds nothing back.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

}  // namespace

DeferTermination::DeferTermination() {
  sigset_t set = TerminationSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

DeferTermination::~DeferTermination() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int TakeHeldTermination() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  const sigset_t set = TerminationSignals();
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    if (sigismember(&pending, sig) == 1 && sigismember(&set, sig) == 1) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      const struct timespec now = {0, 0};
      // The zero timeout makes this a poll. Receiving the signal clears it from the pending set,
      // so the destructor's unblocking no longer delivers it.
      if (sigtimedwait(&one, nullptr, &now) == sig) return sig;
    }
  }
  return 0;
}

}  // namespace platform
