#include "kit/refusal.h"

#include <gtest/gtest.h>

#include <string>

namespace kit {
namespace {

TEST(RefusalTest, OneLineWithTheFileAndTheLineWhereThereAreOnes) {
  struct Case {
    Refusal refusal;
    const char* said;
    const char* file;
    int lineNumber;
  } cases[] = {
      {Refusal("SITEKEYS.CFG", 3, "line too long"), "SITEKEYS.CFG line 3: line too long",
       "SITEKEYS.CFG", 3},
      {Refusal("TAVOSIGN.KEY", 0, "holds no signing key"), "TAVOSIGN.KEY: holds no signing key",
       "TAVOSIGN.KEY", 0},
      {Refusal("no user Bob in USERS.TDB"), "no user Bob in USERS.TDB", "", 0},
      {Refusal(""), "", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal.Said(), c.said);
    EXPECT_STREQ(c.refusal.what(), c.said);
    EXPECT_EQ(c.refusal.Said("ERROR: "), std::string("ERROR: ") + c.said);
    EXPECT_EQ(c.refusal.File(), c.file);
    EXPECT_EQ(c.refusal.LineNumber(), c.lineNumber);
    EXPECT_EQ(c.refusal.Code(), kExitRefused);
  }
  EXPECT_EQ(Refusal("nothing to change", kExitUsage).Code(), kExitUsage);
  EXPECT_EQ(Refusal("PBTAVO.SEQ", 0, "damaged", kExitUsage).Code(), kExitUsage);
}

TEST(RefusalTest, ValueRefusalNamesTheValueAndWhatIsAllowed) {
  EXPECT_EQ(ValueRefusal("Security", "99999", "0..65535").Said(),
            "Security 99999 refused: 0..65535");
  const Refusal usage = ValueRefusal("encoding", "utf16", "cp437, latin1 or cp1252", kExitUsage);
  EXPECT_EQ(usage.Said("tavomgr add: "),
            "tavomgr add: encoding utf16 refused: cp437, latin1 or cp1252");
  EXPECT_EQ(usage.Code(), kExitUsage);
}

// A refusal said already in lines of its own (an empty one) adds no line,
// but still gives its exit code.
TEST(RefusalTest, SayRefusalWritesOneLineOnStandardErrorAndGivesTheCode) {
  struct Case {
    const char* program;
    Refusal refusal;
    const char* written;
    int code;
  } cases[] = {
      {"tavokeys", Refusal("OUT exists", kExitRefused), "tavokeys: OUT exists\n", kExitRefused},
      {"tavokeys", Refusal("", kExitRefused), "", kExitRefused},
      {"tavomgr add", Refusal("a name is needed", kExitUsage), "tavomgr add: a name is needed\n",
       kExitUsage},
      // The manager's own start words its refusals as the DOS program did.
      {"", Refusal("Can't find the file TAVOMGR.CFG"), "Can't find the file TAVOMGR.CFG\n",
       kExitRefused},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const int code = SayRefusal(c.program, c.refusal);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
    EXPECT_EQ(code, c.code);
  }
}

}  // namespace
}  // namespace kit
