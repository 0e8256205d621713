#include "converter/year_overflow.h"

#include <algorithm>
#include <array>
#include <vector>

#include "converter/base_check.h"
#include "converter/run_memory.h"
#include "platform/termination.h"

namespace converter {

using formats::BbsUser;

namespace {

constexpr std::size_t kLengthAt = kLastDateOffset;
constexpr std::size_t kTextAt = kLastDateOffset + 1;

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

int Digits(std::span<const std::uint8_t> text, std::size_t at, std::size_t n) {
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (text[at + i] - '0');
  return value;
}

bool DayExists(int month, int day, int year) {
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && !leap) return day <= 28;
  return day <= kDays[std::size_t(month - 1)];
}

// "MM-DD-" with digits where digits belong.
bool MonthAndDay(std::span<const std::uint8_t> text) {
  return IsDigit(text[0]) && IsDigit(text[1]) && text[2] == '-' && IsDigit(text[3]) &&
         IsDigit(text[4]) && text[5] == '-';
}

// How a byte past the field is read (see SpilledDigits).
enum class Reading { kAsItStands, kByBitsButDeleted, kByBits };

// The digits a byte past the field may stand for. The BBS ORs its digit
// into the user's attribute bits. A byte that holds a digit's 0x30 may be
// any digit whose bits it holds, and the latest call such a digit gives
// that is not after today is taken - the mend runs after every call or
// every night, so the call it meets is a recent one. Attributes1 alone
// holds "Deleted", so there a digit is first read as it stands: a user
// deleted in the BBS's own editor after a call in an even year reads as a
// call of the next year, after today, and is left alone. Only where that
// digit puts the year past what the year byte holds ('9' of "1Y9" from '1'
// and "ANSI", '6' of "-16N" from '2' and "More prompt") is it read by its
// bits too, bit 0 still the digit's: "-13N" is 2028's '2' with "Deleted"
// set in the editor, and stays. Attributes2 has no such bit and is always
// read by its bits ('9' of "-129" is '8' and "Hot-keys").
std::vector<int> SpilledDigits(std::uint8_t c, Reading reading) {
  if (IsDigit(c) && reading == Reading::kAsItStands) return {c - '0'};
  std::vector<int> digits;
  if ((c & 0x30) != 0x30) return digits;
  const bool deletedAsItStands = IsDigit(c) && reading == Reading::kByBitsButDeleted;
  for (int d = 0; d <= 9; ++d) {
    if ((d & ~c & 0x0F) != 0) continue;
    if (deletedAsItStands && (d & 1) != (c & 1)) continue;
    digits.push_back(d);
  }
  return digits;
}

kit::PackedDate DateOf(int month, int day, int year) {
  std::string canonical = "00-00-0000";
  auto put = [&](std::size_t at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
      canonical[at + std::size_t(i)] = char('0' + value % 10);
  };
  put(0, month, 2);
  put(3, day, 2);
  put(6, year, 4);
  return kit::TextToDate(canonical);
}

}  // namespace

std::optional<YearSpill> FindYearSpill(std::span<const std::uint8_t> record,
                                       kit::PackedDate today) {
  const std::uint8_t length = record[kLengthAt];
  if (length != 9 && length != 10) return std::nullopt;
  const std::span<const std::uint8_t> text = record.subspan(kTextAt, length);
  if (!MonthAndDay(text)) return std::nullopt;
  const int month = Digits(text, 0, 2), day = Digits(text, 3, 2);
  // The eight characters of the field itself are as written; the ones past
  // it hold the user's own attribute bits as well.
  std::optional<kit::PackedDate> found;
  // A year the year byte holds was read, whether or not its day exists or
  // is past: the ninth character as it stands is then the BBS's.
  bool inRange = false;
  auto consider = [&](int year) {
    inRange = true;
    if (!DayExists(month, day, year)) return;
    const kit::PackedDate date = DateOf(month, day, year);
    if (kit::DateSortKey(date) > kit::DateSortKey(today)) return;
    if (!found || kit::DateSortKey(date) > kit::DateSortKey(*found)) found = date;
  };
  auto read = [&](Reading ninth) {
    if (length == 9) {
      // 100 to 127: 2000 to 2027, the years whose count from 1900 a signed
      // byte still holds.
      for (int d : SpilledDigits(text[8], ninth)) {
        const int yy = (text[7] - '0') * 10 + d;
        if (yy <= 27) consider(2000 + yy);
      }
    } else {
      // -128 for 2028, -127 for 2029 ... -100 for 2056.
      for (int d : SpilledDigits(text[8], ninth)) {
        for (int e : SpilledDigits(text[9], Reading::kByBits)) {
          const int nnn = 100 + d * 10 + e;
          if (nnn <= 128) consider(2156 - nnn);
        }
      }
    }
  };
  if (length == 9 ? text[6] != '1' || !IsDigit(text[7]) : text[6] != '-' || text[7] != '1') {
    return std::nullopt;
  }
  read(Reading::kAsItStands);
  if (!inRange) read(Reading::kByBitsButDeleted);
  if (!found) return std::nullopt;
  return YearSpill{*found, length == 10};
}

bool MendYearSpill(BbsUser& bbs, const formats::ConverterSettings& settings,
                   kit::PackedDate today) {
  const std::optional<YearSpill> spill = FindYearSpill(bbs.bytes, today);
  if (!spill) return false;
  // "MM-DD-" stays; the two digits of the year follow it.
  const std::string text = kit::DateToText(spill->date);
  bbs.bytes[kLengthAt] = kLastDateMax;
  bbs.bytes[kTextAt + 6] = std::uint8_t(text[8]);
  bbs.bytes[kTextAt + 7] = std::uint8_t(text[9]);
  bbs.SetAttributes1(settings.Attributes1());
  if (spill->intoAttributes2) bbs.SetAttributes2(settings.Attributes2());
  return true;
}

std::int32_t MendYearOverflow(UserFiles& files, const formats::ConverterSettings& settings,
                              kit::PackedDate today, const OnlineCallers& online,
                              ConversionList* list, OnlineCallers* left) {
  // Found in one pass front to back; a base carries few spills between two
  // runs, and their numbers are all that is kept.
  std::vector<std::int32_t> spilled;
  platform::RecordFile& users = *files.Files()[formats::kUsersFile];
  ScanBbsUsers(users, [&](std::int64_t i, std::span<const std::uint8_t> record) {
    if (!FindYearSpill(record, today)) return;
    const std::span<const std::uint8_t> name = BbsUser::NameBytes(record);
    const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
    if (online.Has(text)) {
      if (left != nullptr) left->Add(text);
      return;
    }
    spilled.push_back(std::int32_t(i + 1));
  });
  const std::size_t batchUsers = BatchUsers(files.IndexRecords());
  BbsUser bbs;
  std::int32_t mended = 0;
  for (std::size_t from = 0; from < spilled.size(); from += batchUsers) {
    const std::size_t to = std::min(spilled.size(), from + batchUsers);
    // As a batch of the conversion: whole in the files or not at all.
    platform::DeferTermination whole;
    files.Expect({spilled.begin() + std::ptrdiff_t(from), spilled.begin() + std::ptrdiff_t(to)},
                 {});
    for (std::size_t i = from; i < to; ++i) {
      files.ReadBbsUser(spilled[i], bbs);
      if (!MendYearSpill(bbs, settings, today)) continue;
      files.WriteBbsUser(spilled[i], bbs);
      ++mended;
      if (list != nullptr) {
        list->Add({bbs.Name(), spilled[i], ListedAction::kMend, bbs.Security(), bbs.Security(),
                   bbs.SubDate(), bbs.SubDate()});
      }
    }
    files.Commit();
  }
  return mended;
}

std::string MendedLine(std::int32_t mended, bool done) {
  return kit::NumberText(mended) + (mended == 1 ? " user" : " users") +
         (done ? " mended" : " would be mended") + " from the BBS's year overflow";
}

}  // namespace converter
