#include "manager/users_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/user_record.h"
#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/group_forms.h"
#include "manager/manager_state.h"
#include "manager/marked_set.h"
#include "manager/message_boxes.h"
#include "manager/record_blocks.h"
#include "manager/user_database.h"
#include "manager/user_information_screen.h"
#include "platform/console.h"

namespace manager {

using formats::kDeleteUser;
using formats::kDoNotUpdate;
using formats::kMaxNameLength;
using formats::kRegisteredRenewUser;
using formats::kRenewUser;
using formats::UserRecord;

namespace {

using namespace kit::color;

constexpr int kPageRows = 18;
constexpr int kTopScreenRow = 4;  // the screen row of the window's first row
constexpr int kWindowColumns = 73;
constexpr int kScrollColumn = 76;
constexpr int kSearchColumn = 10;
constexpr int kSearchRow = 22;
constexpr std::size_t kMaxSearchText = 35;
constexpr std::uint8_t kScrollBarAttr = Attribute(kBlue, kCyan);
constexpr char kKeysHint[] = "ENTER=View,INS/+/-=Mark,F1=A group mark,F2=Update,F3=Delete";

constexpr char kSunSign = '\x0F', kDiamond = '\x04', kTripleBar = '\xF0', kSmallSquare = '\xFE';
constexpr char kMediumShade = char(kit::glyph::kMediumShade);

void PutTextIn(std::uint8_t attr, int x, int y, std::string_view text) {
  platform::SetTextAttr(attr);
  kit::PutText(x, y, text);
}

// Recolours window row `row`, columns 1-73, in OffScreen.
void ColorListRow(int row, std::uint8_t attr, bool whole) {
  platform::SetTextAttr(attr);
  kit::ColorRowOff(1, kWindowColumns, row, whole ? 1 : 0);
}

// A subscription that ends today is not yet expired: the comparison is a strict less-than, which
// equal dates fail.
bool Expired(const UserRecord& record) {
  return kit::DateSortKey(record.SubDate()) < kit::DateSortKey(kit::Today());
}

// The signs of columns 50 to 56 and the colours of window row `row`, in
// OffScreen, on the row's background.
void DrawRowMarks(int row, const UserRecord& record, bool marked, std::uint8_t background) {
  const int y = row + kTopScreenRow - 1;
  PutTextIn(Attribute(kWhite, background), 50, y, "       ");
  ColorListRow(row, Attribute(kWhite, background), true);
  const std::uint8_t action = record.Attribute();
  const std::uint8_t sign = Attribute(kLightGreen, background);
  // The row is coloured before its signs are put, or this light blue would cover their light
  // green.
  if (action == kDoNotUpdate || action == kDeleteUser) {
    ColorListRow(row, Attribute(kLightBlue, background), true);
  }
  if (action == kDoNotUpdate) PutTextIn(Attribute(kLightBlue, background), 50, y, {&kSunSign, 1});
  if (action == kRenewUser || action == kRegisteredRenewUser) {
    PutTextIn(sign, 52, y, {&kDiamond, 1});
  }
  if (Expired(record)) PutTextIn(sign, 54, y, {&kTripleBar, 1});
  if (marked) PutTextIn(sign, 56, y, {&kSmallSquare, 1});
}

// Whether the Name, upper-cased, begins with `upperPrefix`.
bool NameBegins(UserRecord::RecordSpan record, std::string_view upperPrefix) {
  const auto name = UserRecord::NameBytes(record);
  if (name.size() < upperPrefix.size()) return false;
  for (std::size_t i = 0; i < upperPrefix.size(); ++i) {
    char c = static_cast<char>(name[i]);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperPrefix[i]) return false;
  }
  return true;
}

class List {
 public:
  void Run();

 private:
  std::int64_t Count() { return UserCount(); }
  std::int64_t Top() const { return current_ - row_ + 1; }

  void DrawFrame();
  // Draws the page from record `first` with row min(cursor, rows shown) lit
  // and reads that user; the file then stands just behind him.
  int DrawPage(std::int64_t first, int cursor);
  void ReadCurrent();
  // Back just behind the current user, where the screens it calls expect it.
  void PositionOnCurrent() { UserFile.Seek(current_ + 1); }
  // The current row's name and marks again, on its red background.
  void RedrawCurrentRow();
  void MoveHighlight(int step);
  void ScrollMark(std::int64_t record, std::int64_t count);
  void SearchBox();
  std::int64_t FindByPrefix(std::string_view text, bool fromStart);

  void Up();
  void Down();
  void End();
  // False when the list is to close.
  bool Delete();
  void Search(char typed);
  void SearchBack();
  // The user information screen on the current user, who stays the current
  // user wherever a save has moved him.
  void View();

  kit::ScreenBuffer background_{};
  // Marks are record numbers, not users, so whatever renumbers the file has to move or clear them:
  // see Delete and View.
  MarkedSet marked_;
  std::string searchText_;
  UserRecord record_;
  std::int64_t current_ = 0;
  int row_ = 1;
  int scrollMark_ = 1;
};

void List::DrawFrame() {
  kit::SetCursorShape(0, 0);
  constexpr kit::Box box = kUsersListBox;
  kit::DrawBox(box);
  kit::SetWindow(kit::kWholeScreen);
  platform::SetTextAttr(kScrollBarAttr);
  kit::WriteAt(kScrollColumn, 4, "\x1E");
  for (int y = 5; y <= 20; ++y) kit::WriteAt(kScrollColumn, y, {&kMediumShade, 1});
  kit::WriteAt(kScrollColumn, 21, "\x1F");
  kit::DrawBoxTitle(box, 53, "Users List ", kLightCyan);
  platform::SetTextAttr(Attribute(kWhite, kBlue));
  kit::WriteAt(8, kSearchRow, "\xB4  \xC3");
  StatusLine(kKeysHint);
  kit::SaveScreen(background_);
  kit::SetWindow(box.Inner());
  platform::SetTextAttr(Attribute(kWhite, kBlue));
}

int List::DrawPage(std::int64_t first, int cursor) {
  kit::OffScreen = background_;
  SearchBox();
  const std::int64_t count = Count();
  first = std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(count - 1, 0));
  UserFile.Seek(first);
  const int shown = static_cast<int>(std::min<std::int64_t>(kPageRows, count - first));
  UserRecord record;
  for (int i = 1; i <= shown; ++i) {
    UserFile.Read(record.bytes());
    PutTextIn(Attribute(kWhite, kBlue), 3, i + kTopScreenRow - 1, kit::StripSiteTag(record.Name()));
    DrawRowMarks(i, record, marked_.Contains(static_cast<std::int32_t>(first + i - 1)), kBlue);
  }
  // A page can hold fewer rows than the cursor asks for: with 45 users, first 40 and cursor 9,
  // five rows are shown, row_ becomes 5 and current_ 44.
  row_ = std::max(1, std::min(cursor, shown));
  current_ = first + row_ - 1;
  // An empty page must skip this: ScrollMark divides by the count.
  if (shown > 0) {
    ColorListRow(row_, Attribute(kBlack, kRed), false);
    ScrollMark(current_, count);
  }
  kit::RestoreScreen(kit::OffScreen);
  platform::SetTextAttr(Attribute(kWhite, kBlue));
  if (shown > 0) ReadCurrent();
  return shown;
}

void List::ReadCurrent() {
  UserFile.Seek(current_);
  UserFile.Read(record_.bytes());
}

void List::ScrollMark(std::int64_t record, std::int64_t count) {
  PutTextIn(kScrollBarAttr, kScrollColumn, scrollMark_ + 4, {&kMediumShade, 1});
  // Maps the record to steps 1 to 16, screen rows 5 to 20. Of 100 users, record 49 gives 50 * 16 /
  // 100 = 8, row 12; record 0 gives 0 and is raised to 1. The old mark is wiped first, while
  // scrollMark_ still tells its place.
  scrollMark_ = static_cast<int>(std::max<std::int64_t>(1, (record + 1) * 16 / count));
  PutTextIn(kScrollBarAttr, kScrollColumn, scrollMark_ + 4, {&kSmallSquare, 1});
}

// The text kept while the list is open, on every page: typing on after a
// page key goes on from what the box shows.
void List::SearchBox() {
  PutTextIn(Attribute(kWhite, kBlue), kSearchColumn, kSearchRow, searchText_ + " \xC3");
}

void List::RedrawCurrentRow() {
  kit::CaptureScreen();
  const std::string name = kit::StripSiteTag(record_.Name());
  // The blanks fill the Name's 35 columns, so that a name made shorter in View leaves nothing of
  // the old one behind; the inner min keeps the unsigned difference from wrapping.
  PutTextIn(Attribute(kWhite, kRed), 3, row_ + kTopScreenRow - 1,
            name + std::string(kMaxNameLength - std::min(kMaxNameLength, name.size()), ' '));
  DrawRowMarks(row_, record_, marked_.Contains(static_cast<std::int32_t>(current_)), kRed);
  kit::RestoreScreen(kit::OffScreen);
  platform::SetTextAttr(Attribute(kWhite, kBlue));
}

// For a step within the page only: Up and Down check the ends of file and page first. The old row
// is recoloured before row_ changes; Top() stays the same.
void List::MoveHighlight(int step) {
  kit::CaptureScreen();
  ColorListRow(row_, Attribute(kBlack, kBlue), false);
  row_ += step;
  current_ += step;
  ColorListRow(row_, Attribute(kBlack, kRed), false);
  ScrollMark(current_, Count());
  kit::RestoreScreen(kit::OffScreen);
  platform::SetTextAttr(Attribute(kWhite, kBlue));
  ReadCurrent();
}

void List::Up() {
  if (current_ < 1) return;
  if (row_ == 1) {
    DrawPage(current_ - 1, 1);
  } else {
    MoveHighlight(-1);
  }
}

void List::Down() {
  if (current_ >= Count() - 1) return;
  if (row_ == kPageRows) {
    // Moves the page on by one record: from current_ 17 on row 18 it starts at 17 - 16 = 1, and
    // row 18 then shows record 18.
    DrawPage(current_ - (kPageRows - 2), kPageRows);
  } else {
    MoveHighlight(1);
  }
}

void List::End() {
  const std::int64_t count = Count();
  DrawPage(count <= kPageRows ? 0 : count - kPageRows, kPageRows);
}

bool List::Delete() {
  if (marked_.empty() || !kit::AskYesNo("Delete users ?")) return true;
  DeleteMarkedUsers(marked_);
  // Numbers the file did not reach would name other users from now on.
  marked_.Clear();
  if (Count() == 0) return false;
  DrawPage(0, 1);
  return true;
}

std::int64_t List::FindByPrefix(std::string_view text, bool fromStart) {
  const std::string wanted = kit::UpperText(text);
  const std::string name = kit::UpperText(record_.Name());
  const std::string shown = name.substr(0, std::min(name.size(), wanted.size()));
  // The file is in name order, so a match for a text below the beginning of the current name can
  // only lie before it. On MILLER, typing K starts at record 0, while MO searches on from MILLER
  // itself.
  const std::int64_t start = fromStart || wanted < shown ? 0 : current_;
  UserFile.Seek(start);
  RecordBlocks blocks(Count() - start, start);
  while (blocks.ReadNext()) {
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
      if (NameBegins(blocks.Bytes(i), wanted)) {
        return blocks.First() + static_cast<std::int64_t>(i);
      }
    }
  }
  PositionOnCurrent();
  return -1;
}

void List::Search(char typed) {
  if (searchText_.size() >= kMaxSearchText) return;
  // The character stays only if the search finds a name for the longer text; otherwise it is taken
  // back and the screen, not redrawn, still agrees with searchText_.
  searchText_ += typed;
  const std::int64_t found = FindByPrefix(searchText_, false);
  if (found < 0) {
    searchText_.pop_back();
    return;
  }
  DrawPage(found, 1);
}

void List::SearchBack() {
  if (searchText_.empty()) return;
  searchText_.pop_back();
  // From the start, because a shorter text can fit earlier names: back from MO to M goes to the
  // first M. An emptied text fits the first record.
  const std::int64_t found = FindByPrefix(searchText_, true);
  if (found >= 0) {
    DrawPage(found, 1);
  } else {
    // Only a file changed behind the list's back gets here; the box at
    // least tells what is searched.
    kit::CaptureScreen();
    SearchBox();
    // The longer text had its closing sign here: going from ABC to AB, SearchBox now ends at
    // column 13 and the old sign at 14 is painted over.
    PutTextIn(Attribute(kBlack, kBlue), kSearchColumn + static_cast<int>(searchText_.size()) + 2,
              kSearchRow, "\xC4");
    kit::RestoreScreen(kit::OffScreen);
    platform::SetTextAttr(Attribute(kWhite, kBlue));
  }
}

void List::View() {
  PositionOnCurrent();
  const std::int64_t now = UserInformationScreen(record_);
  platform::SetTextAttr(Attribute(kWhite, kBlue));
  if (now == current_) {
    PositionOnCurrent();
    RedrawCurrentRow();
    return;
  }
  // The marks stay with their users, whose numbers the move has shifted.
  marked_.FollowMove(static_cast<std::int32_t>(current_), static_cast<std::int32_t>(now));
  std::int64_t first = Top();
  // A user who left the page is shown on the row he had, as far as the start of the file allows:
  // from row 5, number 100 gives first 96, while number 2 gives first 0 and row 3.
  if (now < first || now >= first + kPageRows) first = std::max<std::int64_t>(0, now - (row_ - 1));
  DrawPage(first, static_cast<int>(now - first + 1));
}

void List::Run() {
  DrawFrame();
  ReopenUserFile();
  if (Count() == 0) {
    kit::WriteAt(29, 8, "File is empty");
    WaitForKey();
    return;
  }
  DrawPage(0, 1);
  for (;;) {
    // Set again for each key, since the screens and questions opened by the last one may have left
    // their own hint or cursor.
    StatusLine(kKeysHint);
    kit::SetCursorShape(0, 0);
    const int ch = platform::ReadKey();
    const int code = ch == 0 ? platform::ReadKey() : 0;
    namespace key = platform::key;
    if (ch == key::kEsc) break;
    if (ch == 0) {
      switch (code) {
        case key::kUp:
          Up();
          break;
        case key::kDown:
          Down();
          break;
        case key::kHome:
          DrawPage(0, 1);
          break;
        case key::kEnd:
          End();
          break;
        case key::kPgUp:
          if (Top() - kPageRows > 0) {
            DrawPage(Top() - kPageRows, row_);
          } else {
            DrawPage(0, 1);
          }
          break;
        case key::kPgDn:
          // When the next page would reach the last user, End shows a full last page instead: with
          // 50 users, a page from 18 is followed by one from 32, not 36.
          if (Top() + 2 * kPageRows >= Count()) {
            End();
          } else {
            DrawPage(Top() + kPageRows, row_);
          }
          break;
        case key::kIns:
          marked_.Toggle(static_cast<std::int32_t>(current_));
          RedrawCurrentRow();
          break;
        case key::kF1:
          if (MarkRecords(marked_)) DrawPage(Top(), row_);
          // MarkRecords may have moved the file, and without a redraw nothing else puts it back.
          PositionOnCurrent();
          break;
        case key::kF2:
          if (UpdateFields(marked_) && !marked_.empty()) DrawPage(Top(), row_);
          PositionOnCurrent();
          break;
        case key::kF3:
          if (!Delete()) return;
          break;
        default:
          break;
      }
    } else if (ch == key::kEnter) {
      View();
    } else if (ch == key::kBackspace) {
      SearchBack();
    } else if (ch == '+') {
      // + and - are tested before the search, so neither can be typed into the search text.
      marked_.MarkAll(static_cast<std::int32_t>(Count()));
      DrawPage(Top(), row_);
    } else if (ch == '-') {
      marked_.Clear();
      DrawPage(Top(), row_);
    } else if (ch >= 32) {
      Search(static_cast<char>(ch));
    }
  }
}

}  // namespace

void UsersList() {
  const kit::ScreenGuard screen;
  const kit::OnScopeEnd close([] {
    kit::SetWindow(kit::kWholeScreen);
    kit::SetCursorShape(8, 9);
  });
  List list;
  list.Run();
}

}  // namespace manager
