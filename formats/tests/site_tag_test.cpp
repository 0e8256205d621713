#include "formats/site_tag.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/user_record.h"

namespace formats {
namespace {

TEST(SiteTag, IsAppendedAndCutTo35) {
  EXPECT_EQ(WithSiteTag("Jon Doe", 7), "Jon Doe%7%");
  EXPECT_EQ(WithSiteTag("Ann", 123), "Ann%123%");
  EXPECT_EQ(WithSiteTag(std::string(33, 'n'), 12), std::string(33, 'n') + "%1");
}

struct ParseCase {
  std::string name;
  std::string userName;
  bool tagged;
  bool complete;
  int site;            // as USERS.TDB reads it
  int wellFormedSite;  // as the converter reads it
};

// Both readings of each Name side by side: they cut the same five characters
// and differ only in which tags give a site number.
TEST(SiteTag, ParsesTheFirstPercentAndTheFourCharactersAfterIt) {
  const std::string n31(31, 'n'), n32(32, 'n'), n33(33, 'n'), n34(34, 'n');
  const ParseCase cases[] = {
      {"Jon Doe%7%", "Jon Doe", true, true, 7, 7},
      {"Ann Smith%12%", "Ann Smith", true, true, 12, 12},
      {"Ann%123%", "Ann", true, true, 123, 123},
      {"Sam%12%", "Sam", true, true, 12, 12},
      {"Sam%7%", "Sam", true, true, 7, 7},
      {"Sam%123%", "Sam", true, true, 123, 123},
      {"Sam", "Sam", false, false, 0, -1},
      {"Plain Name", "Plain Name", false, false, 0, -1},
      {"", "", false, false, 0, -1},
      // No second "%" among the four: five characters go all the same.
      {"Ann%1234%", "Ann%", true, false, 0, -1},
      {"Bo%ab", "Bo", true, false, 0, -1},
      {"Sam%12", "Sam", true, false, 0, -1},
      {"%", "", true, false, 0, -1},
      // Not a number between the two: 0 for the database, none for the converter.
      {"Sam%1X%", "Sam", true, true, 0, -1},
      {"Sam%%", "Sam", true, true, 0, -1},
      {"Sam% 7%", "Sam", true, true, 7, -1},
      {"Sam%+7%", "Sam", true, true, 7, -1},
      {"Sam%-1%", "Sam", true, true, -1, -1},
      // Characters behind the tag within the four: the database reads up to
      // the second "%", the converter the four less their "%".
      {"Sam%12%Jr", "Samr", true, true, 12, -1},
      {"%5%Sam", "m", true, true, 5, -1},
      {"Sam%1%2", "Sam", true, true, 1, 12},
      // A "%" of the user name's own is taken for the tag.
      {"100% Joe%7%", "100%7%", true, false, 0, -1},
      // Names near 35 characters, whose tag the cut shortened or removed.
      {WithSiteTag(n31, 12), n31, true, true, 12, 12},
      {WithSiteTag(n32, 12), n32, true, false, 0, -1},
      {WithSiteTag(n33, 12), n33, true, false, 0, -1},
      {WithSiteTag(n34, 7), n34, true, false, 0, -1},
      {WithSiteTag(std::string(35, 'n'), 7), std::string(35, 'n'), false, false, 0, -1},
  };
  for (const ParseCase& c : cases) {
    const SiteTagParts parts = ParseSiteTag(c.name);
    EXPECT_EQ(parts.userName, c.userName) << c.name;
    EXPECT_EQ(parts.tagged, c.tagged) << c.name;
    EXPECT_EQ(parts.complete, c.complete) << c.name;
    EXPECT_EQ(parts.site, c.site) << c.name;
    EXPECT_EQ(parts.wellFormedSite, c.wellFormedSite) << c.name;
  }
}

}  // namespace
}  // namespace formats
