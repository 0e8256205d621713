// A private file made anew: whatever held its name before is replaced, never
// written through, and the new file is its owner's alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/record_file.h"
#include "test-support/temp_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A state the name can be in before the private file is made; make receives the name itself and a
// second path for a link to point at.
struct Before {
  const char* name;
  void (*make)(const std::string& file, const std::string& target);
};

// The dangling link matters because creating a file through it would bring the target into being.
const Before kBefore[] = {
    {"nothing", [](const std::string&, const std::string&) {}},
    {"a stale file",
     [](const std::string& file, const std::string&) {
       testsupport::WriteFileBytes(file, "stale journal");
       fs::permissions(file, fs::perms(0644));
     }},
    {"a link to another file",
     [](const std::string& file, const std::string& target) {
       testsupport::WriteFileBytes(target, "someone else's");
       fs::create_symlink(target, file);
     }},
    {"a dangling link",
     [](const std::string& file, const std::string& target) { fs::create_symlink(target, file); }}};

TEST(RecordFilePrivate, ReplacesWhatHadTheNameAndIsTheOwnersAlone) {
  for (const Before& before : kBefore) {
    SCOPED_TRACE(before.name);
    testsupport::TempDirectory dir;
    std::string file = dir / "PBTAVO.JNL", target = dir / "TARGET";
    before.make(file, target);
    // exists follows links, but the target is a plain path here: it is there only in the case that
    // wrote it, and neither its presence nor its bytes may change.
    bool targetExisted = fs::exists(target);
    std::string targetBytes = targetExisted ? testsupport::ReadFileBytes(target) : "";

    ::umask(0);
    // With the umask cleared, the 0600 expected below has to come from CreatePrivate itself.
    RecordFile f;
    f.Assign(file);
    f.CreatePrivate(1);
    EXPECT_EQ(f.FileSize(), 0);
    f.WriteBlock(std::vector<std::uint8_t>{'n', 'e', 'w'});
    f.Close();
    ::umask(022);

    // lstat does not follow links, so a link still holding the name would fail the regular file
    // check.
    struct stat st;
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::ReadFileBytes(file), "new");
    EXPECT_EQ(fs::exists(target), targetExisted);
    if (targetExisted) {
      EXPECT_EQ(testsupport::ReadFileBytes(target), targetBytes);
    }
  }
}

}  // namespace
}  // namespace platform
