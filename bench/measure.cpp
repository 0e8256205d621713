// Runs one command and prints what it cost, on one line:
//
//   wall-us cpu-us peak-rss-kb exit-status
//
// CPU time is user + system of the command (and of its children); peak RSS is
// the largest resident set of any of them. A measuring tool, not part of the
// programs: it calls the system directly, as the benchmarks must see the
// command exactly as a shell would start it.
//
//   measure COMMAND [ARGUMENT...]     output of the command goes to /dev/null

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

long long Microseconds(const timeval& t) {
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

long long NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: measure COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const long long start = NowMicroseconds();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("measure: fork");
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[1], argv + 1);
    std::perror("measure: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("measure: wait");
    return 2;
  }
  const long long wall = NowMicroseconds() - start;
  const long long cpu = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%lld %lld %ld %d\n", wall, cpu, usage.ru_maxrss, exitStatus);
  return 0;
}
