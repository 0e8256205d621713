#pragma once
// The records a dry run would have rewritten, kept in memory instead: a user
// whose name comes twice in USERS.TVO must find his record as the first
// packet left it, as in a real run. Only the bytes that differ from the file
// are kept (a refresh changes a few fields), so a dry run of a large site
// needs little more memory than a run.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace converter {

class RecordOverlay {
 public:
  // Record k as the run would write it (`after`), with the file's bytes of
  // it (`before`).
  void Put(std::int32_t k, std::span<const std::uint8_t> before,
           std::span<const std::uint8_t> after);
  // The file's bytes of record k, changed as the run would have them.
  void Apply(std::int32_t k, std::span<std::uint8_t> record) const;

 private:
  // Per record: stretches of u16 offset, u16 length and the bytes.
  std::unordered_map<std::int32_t, std::vector<std::uint8_t>> changes_;
};

}  // namespace converter
