#pragma once
// Requests to end the program (SIGTERM, SIGHUP, SIGINT unless ignored,
// SIGQUIT) held back while a piece of work must not be cut in half: a
// request that arrives meanwhile takes effect, with whatever handler the
// program has, as soon as the scope ends.

#include <csignal>

namespace platform {

class DeferTermination {
 public:
  DeferTermination();
  ~DeferTermination();
  DeferTermination(const DeferTermination&) = delete;
  DeferTermination& operator=(const DeferTermination&) = delete;

 private:
  sigset_t previous_;
};

// Within a DeferTermination: a request held back, taken so that it no longer
// ends the program when the scope ends; its signal number, or 0 when none
// came. The caller then ends the work its own way.
int TakeHeldTermination();

}  // namespace platform
