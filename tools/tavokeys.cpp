// tavokeys: makes a new site key table and hands out one site's line of it.
//   tavokeys new FILE          80 random keys, readable by the owner only
//   tavokeys extract N FILE [-o OUT]
//                              the line of site N (and the SIGNER line), for
//                              that site's converter
//   tavokeys signing-key new KEYFILE [TABLE]
//                              the administrator's signing key, its public
//                              half added to the table as its SIGNER line
// Keys go into the table or to standard output, never into a message.

#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kit/program_info.h"
#include "kit/refusal.h"
#include "kit/site_keys.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"
#include "platform/text_file.h"
#include "tools/tavokeys_output.h"
#include "tools/tavokeys_signing.h"

namespace {

using tavokeys::EraseQuietly;
using tavokeys::Print;

// The help text and the message in Extract spell out 80 themselves, so a change here has to be
// carried there. ParseSite takes two digits at most, which is enough up to 99.
constexpr int kSites = 80;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "usage: tavokeys new FILE | tavokeys extract N FILE [-o OUT] | tavokeys --help\n"
    "       tavokeys signing-key new KEYFILE [TABLE]";

constexpr const char* kHelp =
    R"(Makes and hands out the secret site key table SITEKEYS.CFG of the TAVO
network. Each site's password of a user is derived from his key and the
site's secret key, so tavomgr needs the whole table and each site's pbtavo
needs its own line of it.

  new FILE        writes FILE with a random key for each of the sites 1 to
                  80, from the system's secure random source, readable and
                  writable by its owner only (mode 600); an existing FILE is
                  never overwritten
  extract N FILE [-o OUT]
                  site N's line of FILE (N = 1..80), to be given to that
                  site as its SITEKEYS.CFG: written to OUT, a new file
                  readable by its owner only (an existing OUT is never
                  overwritten), or without -o printed on standard output:
                    tavokeys extract 12 SITEKEYS.CFG -o SITE12.CFG
                  Standard output sent to FILE itself ("> SITEKEYS.CFG")
                  is refused: the shell has emptied the table by then.

  signing-key new KEYFILE [TABLE]
                  makes the network's signing key: the secret key into
                  KEYFILE, a new file readable by its owner only (name it
                  TAVOSIGN.KEY and keep it beside USERS.TDB, and tavomgr
                  signs every compile), and its public key added to TABLE
                  (default: TAVO_SITEKEYS, else SITEKEYS.CFG here) as the
                  line SIGNER=<base64>, which extract hands to each site
                  with its own line. A site whose table has that line
                  converts only compiled files signed with the key. A table
                  that has a SIGNER line already is refused.

A line SITE<n>=<key>,<second key> gives a site a second key for the update
actions "Registered normal update" and "Registered renew user inf". Keys are
written only into the table or to standard output, never into a message.

Exit status:
  0    done
  1    refused: FILE exists (new), cannot be read, is readable by others or
       has no key for site N (extract), OUT exists, standard output is FILE,
       KEYFILE exists or TABLE cannot be read or has a SIGNER line
       (signing-key new), or no secure random numbers
  2    wrong arguments or unknown option

See tavokeys(1) and tavo-files(5).)";

// Returns the exit status, so that a caller can end with "return Usage()".
int Usage() {
  std::cerr << kUsage << "\n";
  return kUsageError;
}

// Reads four bytes with the lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513, and FF FF FF FF
// gives -1. The top byte is made unsigned before its shift because a byte of 80 hex or more would
// reach the sign bit of an int. Keys can therefore be negative, and are written as signed
// decimals.
std::int32_t KeyFromBytes(const std::uint8_t* b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (b[1] << 8) | (b[2] << 16) |
                                   (static_cast<std::uint32_t>(b[3]) << 24));
}

// Throws platform::IoError out to NewTable, which removes the partly written file. The array holds
// four bytes for each site, in site order.
void WriteTable(platform::TextFile& file, const std::array<std::uint8_t, 4 * kSites>& random) {
  file.WriteLine("; TAVO site key table. Keep it secret: readable by its owner only.");
  file.WriteLine("; Give each site only its own line (tavokeys extract N FILE).");
  for (int site = 1; site <= kSites; ++site) {
    // Site 1 takes bytes 0 to 3, site 12 takes bytes 44 to 47, and site 80 ends at byte 319, the
    // last one.
    std::int32_t key = KeyFromBytes(&random[4 * (site - 1)]);
    file.WriteLine("SITE" + std::to_string(site) + "=" + std::to_string(key));
  }
  // Closed here and not by the caller, so that an error on closing counts as a failed write like
  // the others.
  file.Close();
}

// The order matters: memory is kept out of core dumps before a key exists in it, and the random
// bytes are drawn before the file is created, so a failure of either leaves no file behind. Once
// the file exists, both failure paths below erase it before they throw.
int NewTable(const std::string& path) {
  if (!platform::KeepMemoryPrivate()) {
    throw kit::Refusal("the system refused to keep the keys out of core dumps; no table written");
  }
  if (platform::GetFileInfo(path).exists) {
    throw kit::Refusal(path + " exists; a key table is never overwritten, choose another name");
  }
  std::array<std::uint8_t, 4 * kSites> random{};
  if (!platform::SecureRandomBytes(random)) {
    throw kit::Refusal("the system's secure random source failed; no table written");
  }
  platform::TextFile file;
  file.Assign(path);
  if (!file.CreateNew(0600)) {
    // The name was free a moment ago, but a file may have appeared since; this second look picks
    // the message that fits.
    if (platform::GetFileInfo(path).exists) {
      throw kit::Refusal(path + " exists; a key table is never overwritten, choose another name");
    }
    throw kit::Refusal("cannot create " + path +
                       "; check that its directory exists and is writable");
  }
  try {
    WriteTable(file, random);
  } catch (const platform::IoError& e) {
    // Half a table would pass for a whole one; nothing is better.
    try {
      // The write error is the one to report, so a further error from this close is dropped.
      file.Close();
    } catch (const platform::IoError&) {
    }
    EraseQuietly(path);
    throw kit::Refusal(path + " could not be written (" + platform::DosErrorDescription(e.Code()) +
                       "); no table kept");
  }
  std::string reason;
  if (!Print("tavokeys: " + std::to_string(kSites) + " site keys written to " + path +
                 " (readable by its owner only)\n",
             reason)) {
    // A script that sees the failure makes the table again, and would find
    // this one in its way.
    EraseQuietly(path);
    throw kit::Refusal("cannot write to standard output (" + reason + "); no table kept");
  }
  return 0;
}

// Takes one or two decimal digits: "7" and "07" both give 7, while "0", "81", "+5" and "012" are
// refused. The length limit also keeps the sum from overflowing. `site` may have been changed even
// when the result is false, so it counts only after true.
bool ParseSite(const std::string& text, int& site) {
  if (text.empty() || text.size() > 2) return false;
  site = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    site = site * 10 + (c - '0');
  }
  return site >= 1 && site <= kSites;
}

// False also for a file that cannot be opened, so false does not prove that there is content.
// Extract uses it only to choose between two refusals.
bool IsEmptyFile(const std::string& path) {
  platform::RecordFile file;
  file.Assign(path);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) return false;
  const bool empty = file.FileSize() == 0;
  file.Close();
  return empty;
}

// The lines in a new file of the owner's alone; nothing is left of it when
// it could not be written whole.
int WriteLineFile(const std::string& out, const std::vector<std::string>& lines, int site) {
  platform::TextFile file;
  file.Assign(out);
  if (!file.CreateNew(0600)) {
    // Creation failed either because something stands at that name or because the place does not
    // allow it; the user gets a different remedy for each.
    if (platform::GetEntryKind(out) != platform::EntryKind::kNone) {
      throw kit::Refusal(out + " exists; a key file is never overwritten, choose another name");
    }
    throw kit::Refusal("cannot create " + out +
                       "; check that its directory exists and is writable");
  }
  try {
    for (const std::string& line : lines) file.WriteLine(line);
    // Inside the try, so that an error that shows only on closing also removes the file and is
    // reported as not handed out.
    file.Close();
  } catch (const platform::IoError& e) {
    try {
      file.Close();
    } catch (const platform::IoError&) {
    }
    EraseQuietly(out);
    throw kit::Refusal(out + " could not be written (" + platform::DosErrorDescription(e.Code()) +
                       "); the line of site " + std::to_string(site) + " was not handed out");
  }
  return 0;
}

// Checks go from cheap to costly: the site number, then where the output leads, then the table
// itself. A bad site number is a usage error with status 2; the later failures are thrown as
// refusals for main to report.
int Extract(const std::string& siteText, const std::string& path, const std::string& out) {
  int site = 0;
  if (!ParseSite(siteText, site)) {
    std::cerr << kit::ValueRefusal("site", siteText, "a site number 1..80").Said("tavokeys: ")
              << "\n";
    return Usage();
  }
  // Asked before the table is loaded, since after "> FILE" loading would only find an empty file
  // and blame the table. With ">> FILE" the content is still there, and the milder of the two
  // messages applies. With -o standard output gets no key, so the question does not arise.
  if (out.empty() && platform::StandardOutputIs(path)) {
    const std::string instead = "tavokeys extract " + std::to_string(site) + " " + path +
                                " -o SITE" + std::to_string(site) + ".CFG";
    if (!IsEmptyFile(path)) {
      throw kit::Refusal("standard output is " + path +
                         " itself; nothing written. Hand out the line "
                         "with: " +
                         instead);
    }
    throw kit::Refusal("standard output is " + path +
                       " itself, which the shell emptied before tavokeys started: the table is "
                       "gone. Restore it from its copy, then hand out the line with: " +
                       instead);
  }
  std::string error;
  std::optional<kit::SiteKeys> keys = kit::LoadSiteKeys(path, error);
  if (!keys) throw kit::Refusal(error);
  if (!keys->Has(site)) throw kit::Refusal(path + " has no key for site " + std::to_string(site));
  std::string line = "SITE" + std::to_string(site) + "=" + std::to_string(keys->Key(site));
  // The second key is written only where it differs: keys 5 and 7 for site 12 give "SITE12=5,7",
  // while 5 and 5 give "SITE12=5".
  if (keys->SecondKey(site) != keys->Key(site)) line += "," + std::to_string(keys->SecondKey(site));
  // The site checks the compiled file against the signer's key: both go in
  // the one file the site gets.
  std::vector<std::string> lines = {line};
  if (keys->signer) lines.push_back(tavokeys::SignerLine(*keys->signer));
  if (!out.empty()) return WriteLineFile(out, lines, site);
  std::string text;
  // Joined first, so that the lines go out in a single Print with a single result to check.
  for (const std::string& each : lines) text += each + "\n";
  std::string reason;
  if (!Print(text, reason)) {
    throw kit::Refusal("cannot write to standard output (" + reason + "); the line of site " +
                       std::to_string(site) + " was not handed out");
  }
  return 0;
}

}  // namespace

// Options are read first, then the plain words select a command by name and exact count. Whatever
// matches no command falls through to the usage text and status 2.
int main(int argc, char** argv) {
  kit::CommandLine line("tavokeys", kUsage, kHelp);
  // "-o OUT" may stand anywhere; it belongs to extract alone, and is given
  // once with its OUT or not at all.
  std::vector<std::string> outs;
  // Accepts an -o without a name and repeated ones at parse time, so that the check below can
  // answer them with this program's own usage text.
  const CLI::Option* outOption =
      line.Options()
          .add_option("-o")
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->each([&outs](const std::string& name) { outs.push_back(name); });
  if (auto answered = line.Read(argc, argv)) return *answered;
  platform::SetProgramPath(argv[0]);
  const bool outGiven = outOption->count() > 0;
  // Both counts have to be 1: "-o A -o B" fails the first, and an -o for which no name was
  // collected fails the second.
  if (outGiven && (outOption->count() != 1 || outs.size() != 1)) return Usage();
  const std::string out = outGiven ? outs.front() : std::string();
  const std::vector<std::string>& words = line.Words();
  // With no words the command is empty, matches nothing below and ends in Usage.
  const std::string command = words.empty() ? "" : words[0];
  // Every command throws its refusal; it is said here, in one line.
  try {
    // An -o given with this command is not ignored: the condition fails, and the call ends in
    // Usage without creating a file.
    if (command == "new" && words.size() == 2 && !outGiven) return NewTable(words[1]);
    if (command == "extract" && words.size() == 3) return Extract(words[1], words[2], out);
    // The word count is tested before words[1] is read, so a lone "signing-key" does not index
    // past the end.
    if (command == "signing-key" && (words.size() == 3 || words.size() == 4) && words[1] == "new" &&
        !outGiven) {
      return tavokeys::NewSigningKey(words[2], words.size() == 4 ? words[3] : kit::SiteKeyPath(""));
    }
  } catch (const kit::Refusal& refusal) {
    return kit::SayRefusal("tavokeys", refusal);
  }
  return Usage();
}
