// The layers hold only while no source reaches across them: every quoted
// include of "folder/..." is checked against the table in
// tools/include_edges.txt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test-support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

struct EdgeTable {
  std::map<std::string, std::set<std::string>> allowed;  // folder -> folders it may include
  std::set<std::string> forTests;                        // what any tests/ may add
};

// Each row reads "folder: targets", with the targets split at white space: "kit: platform" puts
// platform into allowed["kit"]. The row named tests fills forTests instead. Blank lines, lines
// that start with # and lines without a colon are skipped, and a folder named twice gets the
// targets of both rows.
EdgeTable ParseEdgeTable(const std::string& text) {
  EdgeTable table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Indexing the map creates the row even when no target follows, so "platform:" is listed with
    // an empty set.
    std::set<std::string>& targets =
        line.substr(0, colon) == "tests" ? table.forTests : table.allowed[line.substr(0, colon)];
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word;) targets.insert(word);
  }
  return table;
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

// Compares whole path components: kit/tests/demo/main.cpp counts, a folder called mytests does
// not. The path must be relative to the root, or a checkout below some directory named tests would
// make every file count.
bool UnderTests(const fs::path& relative) {
  for (const fs::path& part : relative) {
    if (part == "tests") return true;
  }
  return false;
}

// Every include of the project's folders that the table does not allow, as
// "file:line -> folder"; folders of the project missing from the table count
// as allowing nothing but themselves.
std::vector<std::string> WrongEdges(const fs::path& root, const EdgeTable& table) {
  // Captures the text between the opening quote and the first slash. An include in angle brackets,
  // or a quoted one without a slash such as "local.h", does not match and is not judged.
  static const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/)");
  std::set<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The CMakeLists.txt requirement keeps build trees and other stray directories out of the
    // check.
    if (entry.is_directory() && name[0] != '.' && fs::exists(entry.path() / "CMakeLists.txt")) {
      folders.insert(name);
    }
  }
  std::vector<std::string> wrong;
  for (const std::string& folder : folders) {
    const auto row = table.allowed.find(folder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const fs::path relative = fs::relative(entry.path(), root);
      std::ifstream in(entry.path());
      std::string line;
      // The counter steps in the loop header, so lines passed over by `continue` still count and
      // the reported number is the true line in the file.
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        const std::string target = match[1];
        // An include passes on any of three grounds: it stays in its own folder, the folder's row
        // lists the target, or the file lies under tests and the tests row lists it. A folder
        // without a row has only the first and the third.
        const bool ok = target == folder ||
                        (row != table.allowed.end() && row->second.count(target) != 0) ||
                        (UnderTests(relative) && table.forTests.count(target) != 0);
        if (!ok) {
          wrong.push_back(relative.string() + ":" + std::to_string(number) + " -> " + target);
        }
      }
    }
  }
  return wrong;
}

std::string ReadText(const fs::path& path) {
  return testsupport::ReadFileBytes(path.string());
}

TEST(IncludeEdges, TheProjectKeepsToItsTable) {
  const fs::path root = TAVO_SOURCE_DIR;
  const EdgeTable table = ParseEdgeTable(ReadText(root / "tools/include_edges.txt"));
  // Stops before the walk, so a table that could not be read gives this one message and not a long
  // list of wrong edges.
  ASSERT_TRUE(table.allowed.count("platform")) << "the table did not parse";
  EXPECT_EQ(WrongEdges(root, table), std::vector<std::string>{});
}

// The programs' layer order, checked on small trees of their own, so that a
// checker that lets everything through fails here.
struct PlantedCase {
  // The path of the planted file below the tree's root; its first component is the folder that
  // gets judged.
  const char* file;
  const char* text;
  std::vector<std::string> wrong;
};

TEST(IncludeEdges, PlantedIncludesAreJudgedByTheTable) {
  const EdgeTable table = ParseEdgeTable(
      "# comment: ignored\n"
      "platform:\n"
      "kit: platform\n"
      "formats: kit platform\n"
      "manager: formats kit platform\n"
      "converter: formats kit platform\n"
      "test-support: kit platform\n"
      "tests: test-support\n");
  // The cases pair what is allowed with what is not: test-support is accepted from kit/tests but
  // reported from kit itself. In the first converter case the <vector> line is not judged but
  // still counts, hence the expected ":2".
  const std::vector<PlantedCase> cases = {
      {"manager/a.cpp", "#include \"manager/b.h\"\n#include \"formats/c.h\"\n", {}},
      {"converter/a.cpp",
       "#include <vector>\n#include \"manager/user_database.h\"\n",
       {"converter/a.cpp:2 -> manager"}},
      {"converter/fuzz/f.cpp",
       "  #  include \"manager/x.h\"\n",
       {"converter/fuzz/f.cpp:1 -> manager"}},
      {"kit/a.h", "#include \"formats/user_record.h\"\n", {"kit/a.h:1 -> formats"}},
      {"platform/a.cpp", "#include \"kit/screen.h\"\n", {"platform/a.cpp:1 -> kit"}},
      {"platform/tests/a_test.cpp", "#include \"test-support/temp_directory.h\"\n", {}},
      {"kit/tests/demo/main.cpp", "#include \"test-support/golden_screen.h\"\n", {}},
      {"kit/screen.cpp",
       "#include \"test-support/golden_screen.h\"\n",
       {"kit/screen.cpp:1 -> test-support"}},
      {"manager/tests/a_test.cpp",
       "#include \"converter/run.h\"\n#include \"local.h\"\n",
       {"manager/tests/a_test.cpp:1 -> converter"}},
      {"unlisted/a.cpp",
       "#include \"unlisted/b.h\"\n#include \"kit/keys.h\"\n",
       {"unlisted/a.cpp:2 -> kit"}},
      {"manager/notes.txt", "#include \"converter/run.h\"\n", {}},
  };
  for (const PlantedCase& c : cases) {
    // A fresh tree for each case, so no file planted earlier can add to the result.
    testsupport::TempDirectory tree;
    const fs::path root = tree.Path();
    const fs::path file = root / c.file;
    fs::create_directories(file.parent_path());
    const fs::path folder = root / fs::path(c.file).begin()->string();
    // Without this file WrongEdges would pass over the folder, and the cases that expect an empty
    // list would succeed without checking anything.
    testsupport::WriteFileBytes((folder / "CMakeLists.txt").string(), "");
    testsupport::WriteFileBytes(file.string(), c.text);
    EXPECT_EQ(WrongEdges(root, table), c.wrong) << c.file;
  }
}

TEST(IncludeEdges, OnlyFoldersWithACMakeListsAreThePrograms) {
  const EdgeTable table = ParseEdgeTable("kit: platform\n");
  testsupport::TempDirectory tree;
  const fs::path root = tree.Path();
  // Creating build/kit creates build as well, which is the directory the check meets at the top
  // level. The same forbidden include goes into all three places, so the single expected entry
  // shows that only kit was searched.
  for (const char* dir : {"build/kit", ".git", "kit"}) fs::create_directories(root / dir);
  testsupport::WriteFileBytes((root / "kit/CMakeLists.txt").string(), "");
  testsupport::WriteFileBytes((root / "build/kit/x.cpp").string(), "#include \"manager/a.h\"\n");
  testsupport::WriteFileBytes((root / ".git/x.h").string(), "#include \"manager/a.h\"\n");
  testsupport::WriteFileBytes((root / "kit/x.h").string(), "#include \"manager/a.h\"\n");
  EXPECT_EQ(WrongEdges(root, table), std::vector<std::string>{"kit/x.h:1 -> manager"});
}

}  // namespace
