/*
 * Checks the byte-record helpers at their edges: byte order and sign, text behind a length byte,
 * and offsets that leave the record. A last test covers the step from errno to DOS error numbers
 * and their messages.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>

#include "platform/io_error.h"

namespace platform {
namespace {

TEST(BytesTest, IntegersAreLittleEndianWithTheirSignedness) {
  std::array<std::uint8_t, 12> b{};
  PutU16(b, 0, 0xBEEF);
  PutI16(b, 2, -2);
  PutI32(b, 4, -123456789);
  PutU32(b, 8, 0xA1B2C3D4);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[1], 0xBE);
  EXPECT_EQ(b[8], 0xD4);
  EXPECT_EQ(b[11], 0xA1);
  EXPECT_EQ(GetU16(b, 0), 0xBEEF);
  EXPECT_EQ(GetI16(b, 2), -2);
  EXPECT_EQ(GetU16(b, 2), 0xFFFE);
  EXPECT_EQ(GetI32(b, 4), -123456789);
  EXPECT_EQ(GetU32(b, 8), 0xA1B2C3D4u);
  EXPECT_EQ(GetU8(b, 11), 0xA1);
}

TEST(BytesTest, LengthTextIsBoundedByItsField) {
  std::array<std::uint8_t, 8> b;
  b.fill('z');
  PutLengthText(b, 1, 5, "ab");
  EXPECT_EQ(GetLengthText(b, 1, 5), "ab");
  EXPECT_EQ(b[4], 'z') << "bytes beyond the text stay";
  // The 5 counts characters without the length byte: the length sits at 1 and the text at 2 to 6,
  // so index 7 keeps its 'z'.
  PutLengthText(b, 1, 5, "abcdefgh");
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(GetLengthText(b, 1, 5), "abcde");
  EXPECT_EQ(b[7], 'z');
  b[1] = 200;  // a damaged length byte
  EXPECT_EQ(GetLengthText(b, 1, 5), "abcde");
  // With a length byte of 200 and a limit of 100, the record's end decides: only the six bytes at
  // 2 to 7 remain.
  EXPECT_EQ(GetLengthText(b, 1, 100), "abcdez") << "never past the record";
}

TEST(BytesTest, FieldsOutsideTheRecordNeverTouchMemory) {
  std::array<std::uint8_t, 4> b{1, 2, 3, 4};
  // Only two of the four bytes fit, at indexes 2 and 3.
  PutU32(b, 2, 0xFFFFFFFF);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 0xFF);
  // Index 3 supplies the low byte, and the three bytes beyond the record read as zero.
  EXPECT_EQ(GetU32(b, 3), 0xFFu);
  EXPECT_EQ(GetLengthText(b, 9, 5), "");
  PutLengthText(b, 9, 5, "x");
}

TEST(IoErrorTest, HostErrorsMapToDosNumbers) {
  struct Case {
    int err, dos;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},   {EACCES, 5},  {EROFS, 5},
               {EBADF, 6},  {EIO, 100},   {ENOSPC, 101}, {EDQUOT, 101}};
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << c.err;
  EXPECT_EQ(IoError(101, "USERS.TDB").Report(), "Runtime error 101: Disk write error: USERS.TDB");
  EXPECT_EQ(DosErrorDescription(100), "Disk read error");
  EXPECT_EQ(DosErrorDescription(103), "File not open");
}

}  // namespace
}  // namespace platform
