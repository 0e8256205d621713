#include "test-support/temp_directory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string MakeDirectory() {
  std::string pattern = (fs::temp_directory_path() / "tavo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void RemoveTree(const fs::path& path) {
  std::error_code ignored;
  // A test may have taken rights away to provoke an error.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

}  // namespace

TempDirectory::TempDirectory() : path_(MakeDirectory()) {}
TempDirectory::~TempDirectory() {
  RemoveTree(path_);
}

WorkingDirectory::WorkingDirectory() : previous_(fs::current_path()), path_(MakeDirectory()) {
  fs::current_path(path_);
}
WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  RemoveTree(path_);
}

namespace {

// In one read of the size the file has: a byte at a time through a stream
// iterator takes seconds for the hundreds of MiB of a large site in a build
// without optimisation.
template <typename Bytes>
Bytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  if (!in) return bytes;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  bytes.resize(error ? 0 : std::size_t(size));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(in.gcount()));
  // Whatever has no size of its own, or grew since it was taken.
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
  return bytes;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  return ReadWhole<std::string>(path);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::uint8_t> ReadFileVector(const std::string& path) {
  return ReadWhole<std::vector<std::uint8_t>>(path);
}

void WriteFileVector(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace testsupport
