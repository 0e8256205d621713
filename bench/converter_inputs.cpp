// Writes a converter benchmark site into a directory:
//   prog/  PBTAVO.CFG (site 12) and SITEKEYS.CFG
//   pb/    CONFIG.PRO naming pb/users
//   pb/users/  the five ProBoard files with `bbs` users in the order they
//          registered (not name order): every other user of USERS.TVO, and
//          callers of this site alone; each record's XIrecord its own
//          number, as a sound base has it
//   work/  USERS.TVO of `tvo` users in name order, half of them known at the
//          site; modes 1 and 3, every twentieth expired.
// The directories must exist; SITEKEYS.CFG still needs chmod 600.
//
//   converter_inputs DIR [bbs] [tvo]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/compiled_file.h"
#include "formats/converter_settings.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace {

std::string UserName(long i) {
  static const char* const kFirst[] = {"John", "Mary", "Peter", "Anna", "Mark", "Ruth", "Paul"};
  return std::string(kFirst[i % 7]) + " Sitewalker " + std::to_string(i);
}

template <typename Record>
void WriteAll(const std::string& file, std::size_t size, const std::vector<Record>& records) {
  platform::RecordFile out;
  out.Assign(file);
  out.Rewrite(size);
  for (const Record& r : records) out.Write(r.bytes);
  out.Close();
}

void WriteZeros(const std::string& file, std::size_t size, long count) {
  platform::RecordFile out;
  out.Assign(file);
  out.Rewrite(size);
  std::vector<std::uint8_t> zeros(size);
  for (long i = 0; i < count; ++i) out.Write(zeros);
  out.Close();
}

// BBS users below `known` are the TVO users of even number.
void WriteSite(const std::string& users, long count, long known) {
  std::vector<long> order(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) order[std::size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(12));
  std::vector<converter::BbsUser> bbs;
  std::vector<converter::PbUser> pb;
  std::vector<converter::BbsIndexEntry> index;
  for (long i : order) {
    std::string name = i < known ? UserName(2 * i) : "Local Caller " + std::to_string(i);
    converter::BbsUser b;
    b.SetName(name);
    b.SetAlias(name);
    b.SetSecurity(20);
    b.SetSubDate("01-01-20");
    b.SetXIrecord(std::uint32_t(bbs.size()));
    converter::PbUser p;
    p.SetName(name);
    p.SetPassword("OLDPASS");
    converter::BbsIndexEntry e;
    e.SetNameCrc(converter::BbsCrc(kit::UpperText(name)));
    e.SetAliasCrc(e.NameCrc());
    bbs.push_back(b);
    pb.push_back(p);
    index.push_back(e);
  }
  WriteAll(users + "/USERS.BBS", converter::kBbsUserSize, bbs);
  WriteAll(users + "/USERSPB.BBS", converter::kPbUserSize, pb);
  WriteAll(users + "/USERSIDX.BBS", converter::kBbsIndexEntrySize, index);
  WriteZeros(users + "/USERSXI.BBS", converter::kBbsUserXiSize, count);
  WriteZeros(users + "/LASTREAD.BBS", converter::kBbsLastReadSize, count);
}

void WriteTextPacket(platform::RecordFile& out, const std::string& text) {
  manager::Packet packet = manager::NewPacket();
  manager::AddPacketText(text, packet);
  manager::WritePacket(out, std::move(packet));
}

void WriteCompiled(const std::string& file, long count) {
  std::vector<long> order(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) order[std::size_t(i)] = i;
  std::sort(order.begin(), order.end(),
            [](long a, long b) { return manager::NameSortsBefore(UserName(a), UserName(b)); });
  kit::BuildTexts build = kit::UnpackBuildInfo(kit::BuildInfo());
  platform::RecordFile out;
  out.Assign(file);
  out.Rewrite(1);
  WriteTextPacket(out, kit::ProductTag);
  WriteTextPacket(out, kit::ScrambleText(kit::SwapDateOrder(kit::UnscrambleText(build.buildDate))));
  WriteTextPacket(out, std::to_string(count));
  kit::PackedDate later = kit::AddDays(kit::Today(), 365);
  for (long i : order) {
    manager::FixedPart fixed;
    fixed.SetStoredUserKey(kit::EncodeNumber(std::uint32_t(1000000 + i), 4));
    fixed.SetSecurity(30);
    fixed.SetSubDate(i % 20 < 2 ? kit::TextToDate("01-01-2001") : later);
    fixed.SetAttribute(i % 3 == 0 ? manager::kRenewUser : manager::kNormalUpdate);
    manager::Packet packet = manager::NewPacket(fixed.bytes());
    manager::AddPacketText(kit::ScrambleText(UserName(i)), packet);
    manager::WritePacket(out, std::move(packet));
  }
  out.Close();
}

void WriteSettings(const std::string& prog) {
  settings::ConverterSettings s = settings::NewConverterSettings();
  s.SetSiteNumber(12);
  s.SetBasicSecurity(5);
  s.SetAttributes1(0x0C);
  platform::RecordFile out;
  out.Assign(prog + "/PBTAVO.CFG");
  out.Rewrite(settings::kConverterSettingsSize);
  out.Write(s.bytes);
  out.Close();
  platform::TextFile keys;
  keys.Assign(prog + "/SITEKEYS.CFG");
  keys.Rewrite();
  keys.WriteLine("SITE12=" + std::to_string(std::random_device{}() >> 1));
  keys.Close();
}

void WriteConfigPro(const std::string& pb, const std::string& users) {
  std::vector<std::uint8_t> config(300);
  std::copy_n(users.begin(), std::min<std::size_t>(users.size(), 60), config.begin() + 239);
  platform::RecordFile out;
  out.Assign(pb + "/CONFIG.PRO");
  out.Rewrite(300);
  out.Write(config);
  out.Close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: converter_inputs DIR [bbs users] [tvo users]\n");
    return 2;
  }
  std::string dir = argv[1];
  long bbs = argc > 2 ? std::atol(argv[2]) : 30000;
  long tvo = argc > 3 ? std::atol(argv[3]) : 30000;
  kit::KitInit();
  WriteSettings(dir + "/prog");
  WriteConfigPro(dir + "/pb", dir + "/pb/users");
  WriteSite(dir + "/pb/users", bbs, std::min(bbs, (tvo + 1) / 2));
  WriteCompiled(dir + "/work/USERS.TVO", tvo);
  return 0;
}
