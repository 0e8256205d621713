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
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/compiled_file.h"
#include "formats/converter_settings.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/scrambler.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace {

// The first name comes from i % 7 and the number itself makes the name unique: UserName(9) is
// "Peter Sitewalker 9". WriteSite and WriteCompiled both build names here, and that is the only
// link between a TVO user and their BBS record, so a change to the format must reach both.
std::string UserName(long i) {
  static const char* const kFirst[] = {"John", "Mary", "Peter", "Anna", "Mark", "Ruth", "Paul"};
  return std::string(kFirst[i % 7]) + " Sitewalker " + std::to_string(i);
}

// Takes records that expose their raw storage as `bytes`. The size given must be that of one such
// record, because the file is created with it before the records go out one by one.
template <typename Record>
void WriteAll(const std::string& file, std::size_t size, const std::vector<Record>& records) {
  platform::RecordFile out;
  out.Assign(file);
  out.Rewrite(size);
  for (const Record& r : records) out.Write(r.bytes);
  out.Close();
}

// Reuses one zeroed record for every write, so a count of 0 leaves an empty file.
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
  // The numbers are shuffled with a fixed seed, so runs with the same count and the same standard
  // library register the users in the same order.
  std::vector<long> order(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) order[std::size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(12));
  std::vector<formats::BbsUser> bbs;
  std::vector<formats::PbUser> pb;
  std::vector<formats::BbsIndexEntry> index;
  for (long i : order) {
    // Number i below `known` becomes TVO user 2 * i, so with 5 TVO users and known = 3 the shared
    // users are 0, 2 and 4. The others get a name that UserName cannot produce, which keeps them
    // out of USERS.TVO.
    std::string name = i < known ? UserName(2 * i) : "Local Caller " + std::to_string(i);
    formats::BbsUser b;
    b.SetName(name);
    b.SetAlias(name);
    b.SetSecurity(20);
    b.SetSubDate("01-01-20");
    // The size before the push below is the position this record will take, 0 for the first.
    // Moving this line after push_back would number every record one too high.
    b.SetXIrecord(std::uint32_t(bbs.size()));
    formats::PbUser p;
    p.SetName(name);
    p.SetPassword("OLDPASS");
    formats::BbsIndexEntry e;
    // The checksum is taken over the name in capitals. The alias was set to the same name, so its
    // checksum is copied rather than computed again.
    e.SetNameCrc(formats::BbsCrc(kit::UpperText(name)));
    e.SetAliasCrc(e.NameCrc());
    // All three lists grow in the same pass, so record k of each file belongs to the same user.
    bbs.push_back(b);
    pb.push_back(p);
    index.push_back(e);
  }
  WriteAll(users + "/USERS.BBS", formats::kBbsUserSize, bbs);
  WriteAll(users + "/USERSPB.BBS", formats::kPbUserSize, pb);
  WriteAll(users + "/USERSIDX.BBS", formats::kBbsIndexEntrySize, index);
  WriteZeros(users + "/USERSXI.BBS", formats::kBbsUserXiSize, count);
  WriteZeros(users + "/LASTREAD.BBS", formats::kBbsLastReadSize, count);
}

void WriteCompiled(const std::string& file, long count) {
  std::vector<long> order(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) order[std::size_t(i)] = i;
  // Only the numbers are sorted, by the names they stand for. In the loop below i is therefore
  // still the user's number, not the place in the file, and key, expiry and mode depend on it.
  std::sort(order.begin(), order.end(),
            [](long a, long b) { return formats::NameSortsBefore(UserName(a), UserName(b)); });
  kit::BuildTexts build = kit::UnpackBuildInfo(kit::BuildInfo());
  platform::RecordFile out;
  out.Assign(file);
  out.Rewrite(1);
  formats::PacketWriter header(out);
  header.WriteTextPacket(kit::ProductTag);
  header.WriteTextPacket(
      kit::ScrambleText(kit::SwapDateOrder(kit::UnscrambleText(build.buildDate))));
  header.WriteTextPacket(std::to_string(count));
  // The user packets go straight to `out`, past this writer, so the header must be flushed first
  // to stand in front of them.
  header.Flush();
  kit::PackedDate later = kit::AddDays(kit::Today(), 365);
  std::array<std::uint8_t, formats::kMaxUserPacketSize> packet{};
  for (long i : order) {
    formats::UserRecord user;
    user.SetName(UserName(i));
    user.EncodeKey(static_cast<kit::UserKey>(1000000 + i));
    user.SetSecurity(30);
    // Users 0, 1, 20, 21, 40, 41 and so on have expired, two in each twenty. The even one of each
    // pair can be known at the site, the odd one never is.
    user.SetSubDate(i % 20 < 2 ? kit::TextToDate("01-01-2001") : later);
    user.SetAttribute(i % 3 == 0 ? formats::kRenewUser : formats::kNormalUpdate);
    const std::size_t size = formats::PutUserPacket(formats::UserRecord::RecordSpan(user.bytes()),
                                                    kit::DrawScramblerKey(), packet);
    // The buffer has room for the largest packet and is reused for each user. Only the `size`
    // bytes of this packet are written, so no leftovers of a longer one follow it.
    out.WriteBlock(std::span<const std::uint8_t>(packet).first(size));
  }
  out.Close();
}

void WriteSettings(const std::string& prog) {
  formats::ConverterSettings s = formats::NewConverterSettings();
  s.SetSiteNumber(12);
  s.SetBasicSecurity(5);
  s.SetAttributes1(0x0C);
  platform::RecordFile out;
  out.Assign(prog + "/PBTAVO.CFG");
  out.Rewrite(formats::kConverterSettingsSize);
  out.Write(s.bytes);
  out.Close();
  platform::TextFile keys;
  keys.Assign(prog + "/SITEKEYS.CFG");
  keys.Rewrite();
  // The site number here must match SetSiteNumber above. The shift leaves 31 bits of the random
  // number, at most 2147483647, and each run draws a new one.
  keys.WriteLine("SITE12=" + std::to_string(std::random_device{}() >> 1));
  keys.Close();
}

void WriteConfigPro(const std::string& pb, const std::string& users) {
  std::vector<std::uint8_t> config(300);
  // The path starts at offset 239 and is cut at 60 bytes, so it ends at offset 298 at the latest.
  // The last byte of the 300 stays zero and a path of full length still has a zero behind it.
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
  // There are (tvo + 1) / 2 even numbers below tvo, and no more can be known than there are BBS
  // users. The defaults give 15000 known users and 15000 local callers.
  WriteSite(dir + "/pb/users", bbs, std::min(bbs, (tvo + 1) / 2));
  WriteCompiled(dir + "/work/USERS.TVO", tvo);
  return 0;
}
