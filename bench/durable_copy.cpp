// The floor under a program's writes: each FROM copied to TO with plain
// reads and writes, then forced to the disk (fsync). With --rename the copy
// goes to TO.FLOOR first and is renamed over TO, and the directory is synced,
// as a program that swaps a complete new file in does. Nothing else is done,
// so what this costs is what the bytes alone cost. A measuring tool that
// calls the system directly, like the cat it stands beside.
//
//   durable_copy [--rename] FROM TO [FROM TO]...

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::perror(("durable_copy: " + what).c_str());
  _exit(1);
}

std::string Directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void Copy(const std::string& from, const std::string& to, bool rename) {
  const std::string written = rename ? to + ".FLOOR" : to;
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(from);
  const int out = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(written);
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t got = read(in, block.data(), block.size());
    if (got < 0) Fail(from);
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(out, block.data() + done, static_cast<std::size_t>(got - done));
      if (put <= 0) Fail(written);
      done += put;
    }
  }
  if (fsync(out) != 0) Fail(written);
  close(out);
  close(in);
  if (!rename) return;
  if (std::rename(written.c_str(), to.c_str()) != 0) Fail(to);
  const int dir = open(Directory(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail(Directory(to));
  fsync(dir);
  close(dir);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool rename = argc > 1 && std::strcmp(argv[1], "--rename") == 0;
  if (rename) ++first;
  if (argc - first < 2 || (argc - first) % 2 != 0) {
    (void)std::fprintf(stderr, "usage: durable_copy [--rename] FROM TO [FROM TO]...\n");
    return 2;
  }
  for (int i = first; i < argc; i += 2) Copy(argv[i], argv[i + 1], rename);
  return 0;
}
