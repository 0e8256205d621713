// What a program that updates files in place wrote into one of them: the
// bytes of the records that differ between the file before and after the
// run, plus what was appended. The size a durable copy must write to stand
// for those writes.
//
//   changed_bytes BEFORE AFTER RECORD-SIZE

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  const long recordSize = argc == 4 ? std::atol(argv[3]) : 0;
  if (recordSize < 1) {
    (void)std::fprintf(stderr, "usage: changed_bytes BEFORE AFTER RECORD-SIZE\n");
    return 2;
  }
  std::ifstream before(argv[1], std::ios::binary), after(argv[2], std::ios::binary);
  if (!before || !after) {
    (void)std::fprintf(stderr, "changed_bytes: cannot open the files\n");
    return 1;
  }
  std::vector<char> a(static_cast<std::size_t>(recordSize)), b(a.size());
  long long changed = 0;
  bool beforeLeft = true;
  for (;;) {
    after.read(b.data(), recordSize);
    const std::streamsize got = after.gcount();
    if (got == 0) break;
    if (beforeLeft) {
      before.read(a.data(), recordSize);
      beforeLeft = before.gcount() == recordSize;
    }
    if (!beforeLeft || got != recordSize || a != b) changed += got;
  }
  std::printf("%lld\n", changed);
  return 0;
}
