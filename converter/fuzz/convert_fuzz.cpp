// Any byte stream as the user packets of USERS.TVO, converted into a small
// site: ConvertUser must never crash, and the five files must stay whole
// records in step with each other whatever the packets say.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "converter/convert_user.h"
#include "converter/name_index.h"
#include "converter/user_files.h"
#include "formats/compiled_file.h"
#include "formats/converter_settings.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace {

namespace fs = std::filesystem;

// One site for the whole process, removed when it ends.
struct TempSite {
  // The random suffix keeps fuzzing processes that run side by side out of each other's files.
  fs::path dir =
      fs::temp_directory_path() / ("pbtavo-fuzz-site-" + std::to_string(std::random_device{}()));
  TempSite() { fs::create_directories(dir); }
  ~TempSite() {
    // With an error code the removal reports failure instead of throwing, which from a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

// Created on the first call and removed at normal exit. A trap runs no destructors, so the site of
// a failing input stays on disk.
const fs::path& SiteDirectory() {
  static const TempSite site;
  return site.dir;
}

// Truncates, so nothing of a longer file from the previous input survives.
void WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

template <typename Record>
void Append(std::vector<std::uint8_t>& bytes, const Record& record) {
  bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
}

// Two known users, "ALICE" and the operator "SAM".
void WriteSite() {
  // Each turn of the loop appends one record to all three files, so record r stands for the same
  // user in each of them.
  std::vector<std::uint8_t> users, pb, index;
  for (const char* name : {"Alice", "Sam"}) {
    formats::BbsUser bbs;
    bbs.SetName(name);
    bbs.SetSecurity(50);
    formats::PbUser p;
    p.SetName(name);
    formats::BbsIndexEntry e;
    // Taken over the upper-cased name, as PacketUser's nameCrc is, so packets naming these users
    // can find them.
    e.SetNameCrc(formats::BbsCrc(kit::UpperText(name)));
    Append(users, bbs);
    Append(pb, p);
    Append(index, e);
  }
  const fs::path& d = SiteDirectory();
  WriteFile(d / "USERS.BBS", users);
  WriteFile(d / "USERSPB.BBS", pb);
  WriteFile(d / "USERSIDX.BBS", index);
  // Zero-filled, one record for each name above; the factor 2 here and below must follow that
  // list.
  WriteFile(d / "USERSXI.BBS", std::vector<std::uint8_t>(2 * formats::kBbsUserXiSize));
  WriteFile(d / "LASTREAD.BBS", std::vector<std::uint8_t>(2 * formats::kBbsLastReadSize));
}

// Traps on a partial record at the end, otherwise gives the number of whole ones.
std::uintmax_t Records(const char* name, std::size_t size) {
  std::uintmax_t bytes = fs::file_size(SiteDirectory() / name);
  if (bytes % size != 0) __builtin_trap();
  return bytes / size;
}

// Whatever a packet's name, no user without one reaches the BBS.
void CheckNoNamelessUserAdded(std::uintmax_t records) {
  std::ifstream in(SiteDirectory() / "USERS.BBS", std::ios::binary);
  formats::BbsUser user;
  for (std::uintmax_t r = 0; r < records; ++r) {
    in.read(reinterpret_cast<char*>(user.bytes.data()), std::streamsize(user.bytes.size()));
    // Records 0 and 1 come from WriteSite, so only appended ones are tested. The explicit length 2
    // keeps the NUL in the set; an empty name gives npos as well.
    if (r >= 2 && user.Name().find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) {
      __builtin_trap();
    }
  }
}

void CheckSite() {
  std::uintmax_t n = Records("USERS.BBS", formats::kBbsUserSize);
  if (Records("USERSPB.BBS", formats::kPbUserSize) != n ||
      Records("USERSIDX.BBS", formats::kBbsIndexEntrySize) != n ||
      Records("USERSXI.BBS", formats::kBbsUserXiSize) != n ||
      Records("LASTREAD.BBS", formats::kBbsLastReadSize) != n) {
    __builtin_trap();
  }
  CheckNoNamelessUserAdded(n);
}

}  // namespace

// The first input byte picks the settings and the rest is the packet stream, so a one-byte input
// converts an empty stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static initializer, so the kit is set up once per process and not for each input.
  static bool started = (kit::KitInit(), true);
  (void)started;
  if (size < 1) return 0;
  WriteSite();
  fs::path stream = SiteDirectory() / "USERS.TVO";
  WriteFile(stream, std::vector<std::uint8_t>(data + 1, data + size));

  formats::ConverterSettings s = formats::NewConverterSettings();
  // Gives 0 to 80, for example 200 becomes 38.
  s.SetSiteNumber(std::int16_t(data[0] % 81));
  s.SetBasicSecurity(data[0]);
  s.SetAttributes1(data[0]);
  converter::UserFiles files;
  if (!files.Open(SiteDirectory().string(), (SiteDirectory() / "PBTAVO.JNL").string()))
    __builtin_trap();
  converter::NameIndex index;
  index.Load(files.Index());
  converter::ConversionCounts counts;
  // Fixed keys and a fixed day make an input behave the same whenever it is replayed.
  converter::ConversionContext context{s,     12345, -678,  kit::TextToDate("06-15-2026"),
                                       index, files, counts};
  platform::RecordFile tvo;
  tvo.Assign(stream.string());
  if (!tvo.Reset(1)) __builtin_trap();
  // A stream cut inside a packet ends in this exception. That is an expected outcome, and the
  // files are still checked afterwards.
  try {
    std::uint8_t fixed[formats::kFixedPartSize];
    formats::PacketReader packets(tvo);
    // The limit of 64 packets bounds the time one input can take.
    for (int n = 0; n < 64 && !packets.Eof(); ++n) {
      packets.Next(sizeof fixed, fixed);
      converter::ConvertUser(context, packets.Text(1), fixed);
    }
  } catch (const platform::IoError&) {
  }
  tvo.Close();
  // Closed before the check, which reads the files from disk and not through UserFiles.
  files.Close();
  CheckSite();
  return 0;
}
