// What the file classes meet where they expect a file of their own: a link
// planted at a name they create, replace or append to is never followed, and
// a FIFO, a directory or a device is refused at once instead of waited on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/io_error.h"
#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"
#include "platform/text_file.h"
#include "test-support/unusual_files.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;
using testsupport::EntryDescription;
using testsupport::MakeSpecialFile;
using testsupport::SpecialFile;
using testsupport::SpecialFileName;

namespace fs = std::filesystem;

constexpr std::size_t kSize = 51;

// What an attempt came to: kOpened and kRefused are the true and false it returned, kFailed an
// IoError or a crash, kHung an attempt the alarm had to end.
enum class Answer { kOpened, kRefused, kFailed, kHung };

const char* AnswerName(Answer a) {
  switch (a) {
    case Answer::kOpened:
      return "opened";
    case Answer::kRefused:
      return "refused";
    case Answer::kFailed:
      return "IoError";
    case Answer::kHung:
      return "hung";
  }
  return "?";
}

// The answer of `open`, given from a child process with a few seconds to
// give it: a hang fails the case instead of never ending the test run.
Answer AnswerOf(const std::function<bool()>& open) {
  // The attempt runs in the child, so changes it makes in memory are lost and the exit code alone
  // carries the answer back. What it does to the directory stays, and the callers look at that
  // afterwards.
  const pid_t pid = fork();
  if (pid == 0) {
    // Nothing here handles SIGALRM, so its default action kills a child that blocks in an open,
    // and the parent sees the signal.
    alarm(5);
    int code = 2;
    try {
      code = open() ? 0 : 1;
    } catch (const IoError&) {
      code = 3;
    }
    // _exit skips the exit handlers and the stdio flush; a plain exit could print the output
    // buffered by the parent a second time.
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The signal has to be looked at first, because WEXITSTATUS means something only for a child
  // that exited by itself.
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? Answer::kHung : Answer::kFailed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return Answer::kOpened;
    case 1:
      return Answer::kRefused;
    // Exit code 3, an IoError caught in the child, lands here.
    default:
      return Answer::kFailed;
  }
}

// One way to open an existing file. Each function makes its own file object, so no state passes
// from one attempt to the next, and it returns what the opening call answered.
struct Opening {
  const char* what;
  std::function<bool(const std::string&)> open;
};

const Opening kOpenings[] = {
    {"RecordFile::Reset for writing",
     [](const std::string& name) {
       RecordFile f;
       f.Assign(name);
       return f.Reset(kSize);
     }},
    {"RecordFile::Reset for reading",
     [](const std::string& name) {
       RecordFile f;
       f.Assign(name);
       return f.Reset(kSize, FileAccess::kReadOnly);
     }},
    {"TextFile::Reset",
     [](const std::string& name) {
       TextFile f;
       f.Assign(name);
       return f.Reset();
     }},
    {"TextFile::Append",
     [](const std::string& name) {
       TextFile f;
       f.Assign(name);
       return f.Append();
     }},
};

TEST(FileKinds, EveryOpeningRefusesAFifoADirectoryAndADeviceAtOnce) {
  for (SpecialFile kind : {SpecialFile::kFifo, SpecialFile::kDirectory, SpecialFile::kDevice}) {
    for (const Opening& opening : kOpenings) {
      // A new directory for each pair, so an opening that did damage the entry could not spoil the
      // next case.
      TempDirectory dir;
      const std::string name = dir / "SPECIAL.DAT";
      if (!MakeSpecialFile(name, kind)) {
        std::cout << "no " << SpecialFileName(kind) << " can be made here; not tried\n";
        // Leaves the loop over the openings alone; the remaining kinds are still tried.
        break;
      }
      // Taken before and compared after, since a refusal that had removed or replaced the entry
      // would still answer kRefused.
      const std::string before = EntryDescription(name);
      const Answer answer = AnswerOf([&] { return opening.open(name); });
      EXPECT_EQ(answer, Answer::kRefused)
          << opening.what << " on a " << SpecialFileName(kind) << ": " << AnswerName(answer);
      EXPECT_EQ(EntryDescription(name), before) << opening.what;
    }
  }
}

// A file that another program of the site may still hold a reader or a
// writer on is found out all the same.
TEST(FileKinds, AFifoWithAWriterIsRefusedToo) {
  TempDirectory dir;
  const std::string name = dir / "SPECIAL.DAT";
  ASSERT_TRUE(MakeSpecialFile(name, SpecialFile::kFifo));
  // On Linux a FIFO opened for both reading and writing does not wait for a partner, and it then
  // serves as the partner for others. With it held, a plain open would succeed at once, so the
  // refusal has to come from the kind of the file and not from a failed or blocked open.
  const int held = open(name.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  for (const Opening& opening : kOpenings) {
    EXPECT_EQ(AnswerOf([&] { return opening.open(name); }), Answer::kRefused) << opening.what;
  }
  // Kept open until here so that both ends exist during every attempt.
  close(held);
}

// How a name can be planted: a symbolic link to a file of someone else's, a
// dangling one (whose target must not come into being), a hard link.
enum class Plant { kLink, kDanglingLink, kHardLink };

const char* PlantName(Plant p) {
  switch (p) {
    case Plant::kLink:
      return "link";
    case Plant::kDanglingLink:
      return "dangling link";
    case Plant::kHardLink:
      return "hard link";
  }
  return "?";
}

// One way to bring a file into being or add to it. The directory is passed along because the
// replacing cases need a second name beside the planted one.
struct Creation {
  const char* what;
  // Writes "new" under the name; false when it refused to.
  std::function<bool(const TempDirectory&, const std::string&)> create;
  bool followsHardLinks;  // an appended file is the file that is there
};

// The functions close or commit before they return, so the bytes are on disk when the test reads
// them back.
const Creation kCreations[] = {
    {"RecordFile::Rewrite",
     [](const TempDirectory&, const std::string& name) {
       RecordFile f;
       f.Assign(name);
       f.Rewrite(1);
       const std::array<std::uint8_t, 3> bytes = {'n', 'e', 'w'};
       f.WriteBlock(bytes);
       f.Close();
       return true;
     },
     false},
    {"TextFile::Rewrite",
     [](const TempDirectory&, const std::string& name) {
       TextFile f;
       f.Assign(name);
       f.Rewrite();
       f.Write("new");
       f.Close();
       return true;
     },
     false},
    {"TextFile::Append",
     [](const TempDirectory&, const std::string& name) {
       TextFile f;
       f.Assign(name);
       // A link must be refused at this call; a true answer would let the next line write into the
       // link's target.
       if (!f.Append()) return false;
       f.Write("new");
       f.Close();
       return true;
     },
     true},
    {"TextFile::CreateNew",
     [](const TempDirectory&, const std::string& name) {
       TextFile f;
       f.Assign(name);
       if (!f.CreateNew(0600)) return false;
       f.Write("new");
       f.Close();
       return true;
     },
     true},
    {"ReplaceFile onto the name",
     [](const TempDirectory& dir, const std::string& name) {
       WriteBytes(dir / "FRESH.TMP", "new");
       ReplaceFile(dir / "FRESH.TMP", name);
       return true;
     },
     false},
    {"FileReplacement with the name as its temporary file",
     [](const TempDirectory& dir, const std::string& name) {
       FileReplacement r(name, dir / "OTHER.DAT", 1);
       const std::array<std::uint8_t, 3> bytes = {'n', 'e', 'w'};
       r.File().WriteBlock(bytes);
       r.Commit();
       // After the commit the bytes stand under the target's name, so success is judged there and
       // the planted name may be gone.
       return ReadBytes(dir / "OTHER.DAT") == "new";
     },
     false},
};

TEST(FileKinds, APlantedLinkIsNeverWrittenThrough) {
  for (Plant plant : {Plant::kLink, Plant::kDanglingLink, Plant::kHardLink}) {
    for (const Creation& creation : kCreations) {
      // Appending through a hard link writes the one file both names share, so the victim would
      // rightly change.
      if (plant == Plant::kHardLink && creation.followsHardLinks) continue;
      TempDirectory dir;
      const std::string victim = dir / "VICTIM.DAT", name = dir / "PLANTED.DAT";
      // For the dangling link the victim is not made, which leaves the link pointing at a name
      // that does not exist.
      if (plant != Plant::kDanglingLink) WriteBytes(victim, "precious");
      if (plant == Plant::kHardLink) {
        ASSERT_EQ(link(victim.c_str(), name.c_str()), 0);
      } else {
        fs::create_symlink(victim, name);
      }
      const std::string what = std::string(creation.what) + " at a " + PlantName(plant);
      // Stays false when an IoError is thrown, so the checks below do not expect new content on
      // top of the failure already reported.
      bool created = false;
      try {
        created = creation.create(dir, name);
      } catch (const IoError& e) {
        ADD_FAILURE() << what << ": " << e.Report();
      }
      if (plant == Plant::kDanglingLink) {
        // symlink_status looks at the entry itself, so anything at all under the victim's name
        // fails the check.
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << what;
      } else {
        EXPECT_EQ(ReadBytes(victim), "precious") << what;
      }
      // What takes the name's place is a file of its own, or nothing changed.
      const std::string now = EntryDescription(name);
      // With a successful creation the name must not be a link any more: it is a plain file, or
      // missing where the commit moved it away. A refusal may leave the link as it was.
      EXPECT_TRUE(now == "file" || now == "missing" || !created) << what << ": " << now;
      if (created && now == "file") {
        EXPECT_EQ(ReadBytes(name), "new") << what;
      }
    }
  }
}

TEST(FileKinds, CreatingAFileRemovesAStaleOneButNeverASpecialEntry) {
  TempDirectory dir;
  WriteBytes(dir / "STALE.TMP", "an older run's");
  RecordFile f;
  f.Assign(dir / "STALE.TMP");
  // Nothing is written between Rewrite and Close, so an empty file proves that the older run's
  // bytes are gone and not merely overwritten in part.
  f.Rewrite(1);
  f.Close();
  EXPECT_EQ(ReadBytes(dir / "STALE.TMP"), "");

  for (SpecialFile kind : {SpecialFile::kFifo, SpecialFile::kDirectory, SpecialFile::kDevice}) {
    // The kinds share one directory here, so the number keeps their names apart.
    const std::string name = dir / ("SPECIAL" + std::to_string(int(kind)) + ".TMP");
    if (!MakeSpecialFile(name, kind)) continue;
    const std::string before = EntryDescription(name);
    for (bool text : {false, true}) {
      const Answer answer = AnswerOf([&] {
        if (text) {
          TextFile t;
          t.Assign(name);
          t.Rewrite();
        } else {
          RecordFile r;
          r.Assign(name);
          r.Rewrite(kSize);
        }
        // Rewrite reports trouble by throwing, not by its result; reaching this line would count
        // as kOpened and fail the check.
        return true;
      });
      EXPECT_EQ(answer, Answer::kFailed) << SpecialFileName(kind) << (text ? " text" : " record");
      EXPECT_EQ(EntryDescription(name), before);
    }
  }
}

TEST(FileKinds, AFileOpenedForReadingOnlyIsNeverWritten) {
  TempDirectory dir;
  const std::string name = dir / "SHARED.DAT";
  WriteBytes(name, std::string(2 * kSize, 'o'));
  // Zero bytes, so a record that reached the file of 'o's would show in the comparison.
  const std::array<std::uint8_t, kSize> record{};
  const std::function<void(RecordFile&)> writes[] = {
      [&](RecordFile& f) { f.Write(record); },
      [&](RecordFile& f) { f.WriteBlock(record); },
      [&](RecordFile& f) { f.Truncate(); },
  };
  for (const auto& write : writes) {
    RecordFile f;
    f.Assign(name);
    ASSERT_TRUE(f.Reset(kSize, FileAccess::kReadOnly));
    try {
      write(f);
      // Inside the try as well, so a write held back until the file is closed still has to fail
      // with the same error.
      f.Close();
      ADD_FAILURE() << "a read-only file took a write";
    } catch (const IoError& e) {
      EXPECT_EQ(e.Code(), kAccessDenied);
    }
    // Closing after the refused write must not throw; the bytes are compared once the file is
    // closed, when nothing more can reach it.
    f.Close();
    EXPECT_EQ(ReadBytes(name), std::string(2 * kSize, 'o'));
  }
}

}  // namespace
}  // namespace platform
