// Output that is not a terminal (cron, pipes): video memory only. Batch
// programs run as usual; a wait for a key cannot be answered.

#include "platform/console_backend.h"

namespace platform::detail {
namespace {

class Headless final : public ConsoleBackend {
 public:
  void Present() override {}
  int ReadByte() override { throw NeedsTerminal(); }
  bool KeyWaiting() override { return false; }
  // Nobody watches, so an animation need not take any time.
  void Sleep(int) override {}
  void End(int keepRows) override {
    if (keepRows > 0) PrintRows(keepRows, stdout);
  }
};

}  // namespace

ConsoleBackend& HeadlessBackend() {
  static Headless backend;
  return backend;
}

}  // namespace platform::detail
