// Deletes every STEP-th user (from the first) of the USERS.TDB in the current
// directory through the manager's DeleteMarkedUsers, one rewrite of the file,
// as the users list does when the marked users are deleted.
//
//   delete_users STEP

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/console.h"
#include "platform/io_error.h"

int main(int argc, char** argv) {
  const long step = argc == 2 ? std::atol(argv[1]) : 0;
  if (step < 1) {
    (void)std::fprintf(stderr, "usage: delete_users STEP\n");
    return 1;
  }
  platform::StartHeadlessConsole();
  try {
    if (!manager::OpenUserFile()) {
      (void)std::fprintf(stderr, "ERROR: File can not be opend\n");
      return 1;
    }
    std::vector<std::int32_t> numbers;
    for (std::int64_t n = 0; n < manager::UserCount(); n += step) {
      numbers.push_back(static_cast<std::int32_t>(n));
    }
    manager::MarkedSet marked;
    marked.AddAscending(numbers);
    manager::DeleteMarkedUsers(marked);
    manager::UserFile.Close();
    return 0;
  } catch (const platform::IoError& e) {
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  }
}
