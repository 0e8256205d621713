// Any bytes as a user.tab record: every field reads within the record, and
// a change that is taken gives back what was written, keeps the LF at byte
// 999 and leaves every other field as it read before.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/synchronet/user_tab.h"

namespace {

using converter::synchronet::FieldWrite;
using converter::synchronet::kUserFieldCount;
using converter::synchronet::kUserRecordSize;
using converter::synchronet::UserField;
using converter::synchronet::UserTabRecord;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kUserRecordSize> bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  UserTabRecord record(bytes);
  std::array<std::string, kUserFieldCount> before;
  for (std::size_t i = 0; i < kUserFieldCount; ++i) before[i] = record.Field(UserField(i));
  (void)record.Misc();
  (void)record.Level();
  (void)converter::synchronet::ParseDate(before[std::size_t(UserField::kExpire)]);
  // The bytes past the record choose the field and the value to write.
  if (size <= bytes.size()) return 0;
  const UserField field = UserField(data[bytes.size()] % kUserFieldCount);
  const std::string value(data + bytes.size() + 1, data + size);
  const FieldWrite result = record.SetField(field, value);
  if (result != FieldWrite::kWritten) {
    Check(record.Bytes() == bytes);
    return 0;
  }
  Check(record.Bytes()[kUserRecordSize - 1] == '\n');
  Check(record.Field(field) == value);
  for (std::size_t i = 0; i < kUserFieldCount; ++i) {
    if (i != std::size_t(field)) Check(record.Field(UserField(i)) == before[i]);
  }
  return 0;
}
