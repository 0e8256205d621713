// Writes, for each batch of a converter run after the first, the USERS.TVO
// of the users before it: the three header packets and the user packets of
// the batches that come first, as PREFIX.1, PREFIX.2, ... A run of one of
// them from the site as it was ends where that batch begins. Batches are as
// large as the converter makes them for a site of USERSIDX.BBS's entries
// (counting every user packet: the benchmark's have no user of mode 0, whom
// no batch would hold). Prints how many files it wrote.
//
//   batch_databases USERS.TVO USERSIDX.BBS PREFIX

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "converter/run_memory.h"
#include "formats/bbs_user.h"
#include "formats/compiled_file.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace {

// The first `bytes` bytes of the compiled file: the packets before a
// boundary are a compiled file themselves once the count packet says how many
// users they hold (the converter refuses a file that holds fewer than it
// counts, as one cut in transit).
void WriteFirst(const std::string& from, const std::string& to,
                const std::vector<std::int64_t>& starts, std::size_t users) {
  platform::RecordFile in, out;
  in.Assign(from);
  if (!in.Reset(1, platform::FileAccess::kReadOnly)) {
    throw platform::IoError(platform::kFileNotFound, from);
  }
  std::vector<std::uint8_t> head(static_cast<std::size_t>(starts[3 + users]));
  in.ReadBlock(head);
  in.Close();
  const std::string count = std::to_string(users);
  std::vector<std::uint8_t> packet;
  packet.reserve(2 + count.size());
  packet.push_back(1);
  packet.push_back(static_cast<std::uint8_t>(count.size()));
  for (const char c : count) packet.push_back(static_cast<std::uint8_t>(c));
  head.erase(head.begin() + starts[2], head.begin() + starts[3]);
  head.insert(head.begin() + starts[2], packet.begin(), packet.end());
  out.Assign(to);
  out.Rewrite(1);
  out.WriteBlock(head);
  out.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    (void)std::fprintf(stderr, "usage: batch_databases USERS.TVO USERSIDX.BBS PREFIX\n");
    return 2;
  }
  try {
    platform::RecordFile index;
    index.Assign(argv[2]);
    if (!index.Reset(formats::kBbsIndexEntrySize, platform::FileAccess::kReadOnly)) {
      throw platform::IoError(platform::kFileNotFound, argv[2]);
    }
    const std::size_t batch = converter::BatchUsers(index.FileSize());
    index.Close();

    platform::RecordFile tvo;
    tvo.Assign(argv[1]);
    if (!tvo.Reset(1, platform::FileAccess::kReadOnly)) {
      throw platform::IoError(platform::kFileNotFound, argv[1]);
    }
    // Where each packet begins, the end of the file last.
    constexpr std::size_t kHeaderPackets = 3;
    std::vector<std::int64_t> starts;
    std::array<std::uint8_t, formats::kFixedPartSize> fixed{};
    formats::PacketReader packets(tvo);
    while (!packets.Eof()) {
      starts.push_back(packets.Position());
      packets.Next(starts.size() <= kHeaderPackets ? 0 : fixed.size(), fixed);
    }
    starts.push_back(packets.Position());
    tvo.Close();

    int written = 0;
    for (std::size_t users = batch; kHeaderPackets + users + 1 < starts.size(); users += batch) {
      WriteFirst(argv[1], std::string(argv[3]) + "." + std::to_string(++written), starts, users);
    }
    std::printf("%d\n", written);
    return 0;
  } catch (const platform::IoError& e) {
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return 1;
  }
}
