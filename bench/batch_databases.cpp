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

// A packet as it was read: its fixed part and its texts.
manager::Packet Copy(const manager::Packet& packet) {
  manager::Packet copy = manager::NewPacket(packet.FixedPart());
  for (const std::string& text : packet.Texts()) manager::AddPacketText(text, copy);
  return copy;
}

void WriteFirst(const std::string& file, const std::vector<manager::Packet>& packets,
                std::size_t count) {
  platform::RecordFile out;
  out.Assign(file);
  out.Rewrite(1);
  for (std::size_t i = 0; i < count; ++i) manager::WritePacket(out, Copy(packets[i]));
  out.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: batch_databases USERS.TVO USERSIDX.BBS PREFIX\n");
    return 2;
  }
  try {
    platform::RecordFile index;
    index.Assign(argv[2]);
    if (!index.Reset(converter::kBbsIndexEntrySize, platform::FileAccess::kReadOnly)) {
      throw platform::IoError(platform::kFileNotFound, argv[2]);
    }
    const std::size_t batch = converter::BatchUsers(index.FileSize());
    index.Close();

    platform::RecordFile tvo;
    tvo.Assign(argv[1]);
    if (!tvo.Reset(1, platform::FileAccess::kReadOnly)) {
      throw platform::IoError(platform::kFileNotFound, argv[1]);
    }
    constexpr std::size_t kHeaderPackets = 3;
    std::vector<manager::Packet> packets;
    std::array<std::uint8_t, manager::kFixedPartSize> fixed{};
    while (!tvo.Eof()) {
      const std::size_t size = packets.size() < kHeaderPackets ? 0 : fixed.size();
      packets.push_back(manager::ReadPacket(tvo, size, fixed));
    }
    tvo.Close();

    int written = 0;
    for (std::size_t users = batch; kHeaderPackets + users < packets.size(); users += batch) {
      WriteFirst(std::string(argv[3]) + "." + std::to_string(++written), packets,
                 kHeaderPackets + users);
    }
    std::printf("%d\n", written);
    return 0;
  } catch (const platform::IoError& e) {
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return 1;
  }
}
