/*
 * Turns the node records of ONLINE.PRO into a list of distinct names and answers whether a user is
 * among them. Read fetches the bytes and FromBytes cuts them into names, which go through Add; it
 * keeps each spelling and its upper-case form at the same index of two vectors, and Has compares
 * the upper-case one. A file that cannot be read gives an empty list with a flag set, so Empty
 * alone does not prove that nobody is on.
 */
#include "converter/online_callers.h"

#include <algorithm>
#include <optional>

#include "converter/dos_names.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace converter {

OnlineCallers OnlineCallers::FromBytes(std::string_view bytes) {
  OnlineCallers callers;
  for (std::size_t at = 0; at < bytes.size(); at += kOnlineRecordSize) {
    // substr stops at the end of the bytes: of an 80-byte file the second record gives the 16
    // bytes from 64 on. Without a zero in the field, the whole field is the name.
    std::string_view field = bytes.substr(at, kOnlineNameField);
    field = field.substr(0, field.find('\0'));
    // A name of blanks is no caller either: nobody could log in as one.
    if (field.find_first_not_of(' ') == std::string_view::npos) continue;
    callers.Add(field);
  }
  return callers;
}

void OnlineCallers::Add(std::string_view name) {
  std::string upper = kit::UpperText(name);
  // The first spelling stays: "COVY" after "Covy" adds nothing to either vector.
  if (std::find(upper_.begin(), upper_.end(), upper) != upper_.end()) return;
  names_.emplace_back(name);
  upper_.push_back(std::move(upper));
}

OnlineCallers OnlineCallers::Read() {
  const std::optional<std::string> pb = platform::GetEnv("PB");
  if (!pb || pb->empty()) return {};
  const std::string path = InDirectory(*pb, kOnlineFileName);
  platform::RecordFile file;
  file.Assign(path);
  // Only a missing file says nobody is on; one that is there but cannot be
  // read says nothing, and the run must say that it does not know.
  OnlineCallers unknown;
  unknown.unreadable_ = true;
  // With records of one byte the file size below is a count of bytes, as the cap and the buffer
  // need it.
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    const bool there = platform::FileExists(path) || platform::DirectoryExists(path);
    return there ? unknown : OnlineCallers{};
  }
  try {
    const std::int64_t size =
        std::min<std::int64_t>(file.FileSize(), kOnlineMaxNodes * std::int64_t(kOnlineRecordSize));
    std::string bytes(std::size_t(size), '\0');
    file.Seek(0);
    file.ReadBlock(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    file.Close();
    return FromBytes(bytes);
  } catch (const platform::IoError&) {
    // A read that fails midway gives no names at all, not the part read so far.
    return unknown;
  }
}

std::string OnlineCallers::UnreadableLine() {
  return std::string(kOnlineFileName) +
         " cannot be read: callers online may lose this run's writes";
}

OnlineCallers OnlineCallers::Among(const OnlineCallers& names) const {
  OnlineCallers among;
  for (const std::string& name : names_) {
    // Spelling and order come from this list; `names` only decides who stays.
    if (names.Has(name)) among.Add(name);
  }
  return among;
}

bool OnlineCallers::Has(std::string_view name) const {
  if (upper_.empty()) return false;
  const std::string upper = kit::UpperText(name);
  return std::find(upper_.begin(), upper_.end(), upper) != upper_.end();
}

std::string OnlineCallers::WarningLine() const {
  std::string line = kit::NumberText(std::int32_t(names_.size())) +
                     (names_.size() == 1 ? " user" : " users") + " online left for the next run: ";
  for (std::size_t i = 0; i < names_.size(); ++i) line += (i == 0 ? "" : ", ") + names_[i];
  return line;
}

}  // namespace converter
