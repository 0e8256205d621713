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

}  // namespace platform
