// Drives the users list on the USERS.TDB of the current directory with the
// scripted console and prints how long each key took to answer, from the
// key being queued to the list waiting for the next one (the terminal's own
// drawing not included). For bench/users_list_bench.sh.
//
//   users_list_keys      prints "<what> <milliseconds>" lines

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/keys.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager/users_list.h"
#include "platform/console.h"
#include "platform/io_error.h"

namespace {

namespace key = platform::key;
using Clock = std::chrono::steady_clock;

struct Step {
  std::string what;  // empty: not timed
  std::function<void(platform::ScriptedConsole&)> keys;
  int times = 1;  // the best of these runs is reported
};

std::function<void(platform::ScriptedConsole&)> Extended(std::vector<int> codes) {
  return [codes = std::move(codes)](platform::ScriptedConsole& c) {
    for (int code : codes) c.Extended(code);
  };
}

std::function<void(platform::ScriptedConsole&)> Typed(std::string text) {
  return [text = std::move(text)](platform::ScriptedConsole& c) { c.Type(text); };
}

// The worst of `times` presses of a key that answers at once, as one step each.
void Presses(std::vector<Step>& steps, const std::string& what, const std::vector<int>& before,
             int code, int times) {
  for (int i = 0; i < times; ++i) {
    if (!before.empty()) steps.push_back({"", Extended(before)});
    steps.push_back({what, Extended({code})});
  }
}

std::vector<Step> Script() {
  std::vector<Step> steps;
  for (const char* marks : {"none marked", "all marked"}) {
    const std::string m = std::string(", ") + marks;
    if (m == ", all marked") steps.push_back({"\"+\" (mark all)", Typed("+"), 3});
    Presses(steps, "Down" + m, {}, key::kDown, 40);
    Presses(steps, "PgDn" + m, {}, key::kPgDn, 40);
    Presses(steps, "End" + m, {key::kHome}, key::kEnd, 20);
    Presses(steps, "Ins" + m, {key::kHome}, key::kIns, 20);
    Presses(steps, "Ins at the end" + m, {key::kEnd}, key::kIns, 20);
  }
  // A text nothing begins with is searched to the end of the file and dropped.
  steps.push_back({"", Extended({key::kHome})});
  steps.push_back({"search keystroke, no match", Typed("~"), 3});
  steps.push_back({"search keystroke, near the end", Typed("z"), 1});
  steps.push_back({"", Extended({key::kHome})});
  steps.push_back({"", Typed("-")});
  steps.push_back({"F1 with the initial values", Extended({key::kF1, key::kF10}), 3});
  steps.push_back({"", Typed("+")});
  steps.push_back({"F2 on all marked (attribute 3)",
                   [](platform::ScriptedConsole& c) {
                     c.Extended(key::kF2);
                     c.Extended(key::kDown);
                     c.Extended(key::kDown);
                     c.Type("3");
                     c.Extended(key::kF10);
                   },
                   3});
  // Names from A until AL: three first names of thirty, a tenth of the users.
  steps.push_back({"", Typed("-")});
  steps.push_back({"", [](platform::ScriptedConsole& c) {
                     c.Extended(key::kF1);
                     c.Extended(key::kDown);
                     c.Key(key::kBackspace);
                     c.Type("AL");
                     c.Extended(key::kF10);
                   }});
  steps.push_back({"F3 on a tenth marked", [](platform::ScriptedConsole& c) {
                     c.Extended(key::kF3);
                     c.Key(key::kEnter);
                   }});
  return steps;
}

}  // namespace

int main() {
  kit::KitInit();
  if (!manager::OpenUserFile()) {
    (void)std::fprintf(stderr, "users_list_keys: USERS.TDB cannot be opened\n");
    return 1;
  }
  const std::int64_t before = manager::UserCount();
  platform::ScriptedConsole console;
  const std::vector<Step> steps = Script();
  std::vector<std::pair<std::string, double>> results;  // best or worst per name
  std::size_t next = 0;
  int run = 0;
  Clock::time_point started;
  bool opening = true;
  console.OnKeysExhausted([&] {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (!opening && next > 0) {
      const Step& done = steps[next - 1];
      if (!done.what.empty()) {
        auto found = std::find_if(results.begin(), results.end(),
                                  [&](const auto& r) { return r.first == done.what; });
        // Keys answered at once report their worst press, whole passes their best run.
        const bool pass = done.times > 1 || done.what.find('F') == 0 ||
                          done.what.find("search") == 0 || done.what.find('"') == 0;
        if (found == results.end()) {
          results.emplace_back(done.what, ms);
        } else {
          found->second = pass ? std::min(found->second, ms) : std::max(found->second, ms);
        }
      }
      if (++run < done.times) {
        started = Clock::now();
        done.keys(console);
        return;
      }
    }
    opening = false;
    if (next >= steps.size()) {
      console.Key(key::kEsc);
      return;
    }
    run = 0;
    started = Clock::now();
    steps[next++].keys(console);
  });
  try {
    manager::UsersList();
  } catch (const platform::IoError& e) {
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  }
  for (const auto& [what, ms] : results) std::printf("%s\t%.3f\n", what.c_str(), ms);
  std::printf("users before and after\t%lld %lld\n", static_cast<long long>(before),
              static_cast<long long>(manager::UserCount()));
  return 0;
}
