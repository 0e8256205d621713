#include "converter/conversion_list.h"

#include <algorithm>
#include <array>

namespace converter {

std::string_view ActionName(ListedAction action) {
  static constexpr std::array<std::string_view, 6> kNames = {"add",    "refresh", "renew",
                                                             "demote", "delete",  "mend"};
  return kNames[std::size_t(action)];
}

namespace {

// A user's bytes: action (1), record (4), the two securities (2 each), then
// the name and the two dates, each as its length (7 bits a byte, the last
// byte below 0x80) and its characters.
void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t n, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(std::uint8_t(n >> (8 * i)));
}

std::uint64_t GetNumber(const std::uint8_t*& at, std::size_t bytes) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < bytes; ++i) n |= std::uint64_t(at[i]) << (8 * i);
  at += bytes;
  return n;
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  std::size_t n = text.size();
  for (; n >= 0x80; n >>= 7) out.push_back(std::uint8_t(0x80 | (n & 0x7F)));
  out.push_back(std::uint8_t(n));
  out.insert(out.end(), text.begin(), text.end());
}

std::size_t GetLength(const std::uint8_t*& at) {
  std::size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = *at++;
    n |= std::size_t(b & 0x7F) << shift;
    if (b < 0x80) return n;
  }
}

std::string GetText(const std::uint8_t*& at) {
  const std::size_t n = GetLength(at);
  std::string text(reinterpret_cast<const char*>(at), n);
  at += n;
  return text;
}

}  // namespace

void ConversionList::Add(const ListedUser& user) {
  scratch_.clear();
  scratch_.push_back(std::uint8_t(user.action));
  PutNumber(scratch_, std::uint32_t(user.record), 4);
  PutNumber(scratch_, user.securityBefore, 2);
  PutNumber(scratch_, user.securityAfter, 2);
  PutText(scratch_, user.name);
  PutText(scratch_, user.subDateBefore);
  PutText(scratch_, user.subDateAfter);
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < scratch_.size()) {
    blocks_.emplace_back().reserve(std::max(kBlockBytes, scratch_.size()));
  }
  blocks_.back().insert(blocks_.back().end(), scratch_.begin(), scratch_.end());
  ++size_;
}

ListedUser ConversionList::Iterator::operator*() const {
  const std::uint8_t* at = list_->blocks_[block_].data() + at_;
  ListedUser user;
  user.action = ListedAction(*at++);
  user.record = std::int32_t(std::uint32_t(GetNumber(at, 4)));
  user.securityBefore = std::uint16_t(GetNumber(at, 2));
  user.securityAfter = std::uint16_t(GetNumber(at, 2));
  user.name = GetText(at);
  user.subDateBefore = GetText(at);
  user.subDateAfter = GetText(at);
  return user;
}

ConversionList::Iterator& ConversionList::Iterator::operator++() {
  // The length of a user's bytes is known only by reading them.
  const std::uint8_t* const start = list_->blocks_[block_].data();
  // Past action, record and securities to the three texts.
  const std::uint8_t* at = start + at_ + 9;
  for (int text = 0; text < 3; ++text) at += GetLength(at);
  at_ = std::size_t(at - start);
  if (at_ == list_->blocks_[block_].size()) {
    ++block_;
    at_ = 0;
  }
  return *this;
}

namespace {

std::string Padded(std::string text, std::size_t width) {
  // Longer text is kept whole and pushes the later columns right.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

}  // namespace

std::string ListLine(const ListedUser& user) {
  const bool added = user.record == 0;
  // Shown counted from 0, as XIrecord and the file's description count
  // records: the number a sysop looks up in his BBS's tools.
  const std::string record = added ? "new" : std::to_string(user.record - 1);
  const std::string securityBefore = added ? "-" : std::to_string(user.securityBefore);
  const std::string dateBefore = added ? "-" : user.subDateBefore;
  return Padded(user.name, 35) + " " + RightAligned(record, 7) + "  " +
         Padded(std::string(ActionName(user.action)), 7) + "  " + RightAligned(securityBefore, 5) +
         " -> " + Padded(std::to_string(user.securityAfter), 5) + "  " +
         RightAligned(dateBefore, 8) + " -> " + user.subDateAfter;
}

}  // namespace converter
