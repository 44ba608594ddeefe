// Listing lines: which are entries, and the fields cut from them.
#include "dupe/listing.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(IsEntryLine, FirstCharacterDecides) {
  struct Case {
    const char* line;
    bool entry;
  } cases[] = {
      {"", false},     {" FOO.ZIP", false}, {"-----", false},       {"\fFOO.ZIP x", false},
      {"   ", false},  {"FOO.ZIP x", true}, {"\tcontinued", false}, {"*", true},
      {"=== x", true}, {"\x1b[2J", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_entry_line(c.line), c.entry) << c.line;
}

TEST(ListingFields, NameBaseNameAndKey) {
  struct Case {
    const char* line;
    const char* name;
    const char* base;
  } cases[] = {
      {"FOO.ZIP  A game", "FOO.ZIP", "FOO"},
      {"FOO.TAR.GZ x", "FOO.TAR.GZ", "FOO"},
      {"README", "README", "README"},
      {"README  The documentation.", "README", "README"},
      {".PROFILE settings", ".PROFILE", ""},
      {"\tFOO.ZIP x", "\tFOO.ZIP", "\tFOO"},
      {"FOO\tgame. More", "FOO\tgame.", "FOO\tgame"},
      {"A.ZIP", "A.ZIP", "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_word(c.line), c.name) << c.line;
    EXPECT_EQ(base_name(c.line), c.base) << c.line;
  }
}

// The key is what stands before the first dot, however many follow.
TEST(IndexKey, EveryLineItsOwnKey) {
  struct Case {
    const char* line;
    const char* key;
  } cases[] = {
      {"FOO.ARJ", "FOO"}, {"A.ZIP", "A"}, {"README", "README"},
      {"", ""},           {".ZIP", ""},   {"FOO.TAR.GZ", "FOO"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(index_key(c.line), c.key) << c.line;
}

TEST(ListingPath, PrefixAsConfigured) {
  EXPECT_EQ(listing_path("C:\\BBS\\GAMES\\"), "C:\\BBS\\GAMES\\Files.bbs");
  EXPECT_EQ(listing_path("C:\\BBS\\GAMES"), "C:\\BBS\\GAMESFiles.bbs");
  EXPECT_EQ(listing_path(""), "Files.bbs");
}

}  // namespace
}  // namespace tarnwick
