// Listing lines: which are entries, and the fields cut from them.
#include "dupe/listing.h"

#include <gtest/gtest.h>

#include "io/text.h"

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

// The name of an entry line, and its base name: the key an upload is known by, and the key
// of the index line that holds the name.
TEST(ListingFields, NameAndBaseName) {
  struct Case {
    const char* line;
    const char* name;
    const char* base;
  } cases[] = {
      // Names of the DOS form: one dot at most.
      {"", "", ""},
      {"FOO.ZIP  A game", "FOO.ZIP", "FOO"},
      {"README", "README", "README"},
      {"README  The documentation.", "README", "README"},
      {"A.ZIP", "A.ZIP", "A"},
      {"FOO. x", "FOO.", "FOO"},
      {".PROFILE settings", ".PROFILE", ""},
      // Several dots: the last one counts, and a .tar before it goes too.
      {"putty-0.81.zip  an ssh client", "putty-0.81.zip", "putty-0.81"},
      {"putty-0.82.zip", "putty-0.82.zip", "putty-0.82"},
      {"This.Is.A.Long.Name.v2.tar.gz x", "This.Is.A.Long.Name.v2.tar.gz",
       "This.Is.A.Long.Name.v2"},
      {"this.is.another.name.zip x", "this.is.another.name.zip", "this.is.another.name"},
      {"x.y.gz x", "x.y.gz", "x.y"},
      {"FOO..ZIP x", "FOO..ZIP", "FOO."},
      {".config.old x", ".config.old", ".config"},
      {"linux-6.1.tar.gz x", "linux-6.1.tar.gz", "linux-6.1"},
      {"LINUX-6.1.TAR.XZ x", "LINUX-6.1.TAR.XZ", "LINUX-6.1"},
      {"FOO.TAR.GZ x", "FOO.TAR.GZ", "FOO"},
      {"foo.Tar.bz2 x", "foo.Tar.bz2", "foo"},
      {"x.tar.tar.gz x", "x.tar.tar.gz", "x.tar"},
      {".tar.gz x", ".tar.gz", ".tar"},  // nothing before the .tar: it stays
      {"A.tar.gz x", "A.tar.gz", "A"},
      {"BAR.star.gz x", "BAR.star.gz", "BAR.star"},
      {"FOO.TAX.GZ x", "FOO.TAX.GZ", "FOO.TAX"},
      {"FOO.TAR x", "FOO.TAR", "FOO"},
      // Quoted names hold spaces; an unclosed quote is part of the first word.
      {"\"My File.zip\"  description", "My File.zip", "My File"},
      {"\"my new upload.zip\" x", "my new upload.zip", "my new upload"},
      {"\"Long Name v1.2.tar.gz\"", "Long Name v1.2.tar.gz", "Long Name v1.2"},
      {"\"My File.zip  no second quote", "\"My", "\"My"},
      {"\"  a lone quote", "\"", "\""},
      {"\"\"  empty", "", ""},
      {"\"A\"B\" x", "A", "A"},
      {"\"word\"after x", "word", "word"},
      {"FOO\"BAR\".ZIP x", "FOO\"BAR\".ZIP", "FOO\"BAR\""},
      // Dots are counted before the first tab only: what follows it is description.
      {"FOO.ARJ\tv1.2 game", "FOO.ARJ\tv1.2", "FOO"},
      {"linux-6.1.tar.gz\tkernel x", "linux-6.1.tar.gz\tkernel", "linux-6.1"},
      {"a.b.c\td.e x", "a.b.c\td.e", "a.b"},
      {"FOO\tgame. More", "FOO\tgame.", "FOO\tgame"},
      {"FOO\tv1.2.3 x", "FOO\tv1.2.3", "FOO\tv1"},
      {"\"a.b.c\td\" x", "a.b.c\td", "a.b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_word(c.line), c.name) << c.line;
    EXPECT_EQ(base_name(c.name), c.base) << c.line;
  }
}

// Names are one name in any case of a to z; every other byte, bytes of 128 and above
// too, compares as it is.
TEST(SameName, FoldsATozOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"zf11", "ZF11", true},
      {"Mixed.Arj", "mIXED.aRJ", true},
      {"", "", true},
      {"FOO", "FOOX", false},
      {"X[1", "X{1", false},
      {"A@", "A`", false},
      {"CAF\xc9", "caf\xe9", false},          // Latin-1 E and e with an acute accent
      {"caf\xc3\xa9", "CAF\xc3\x89", false},  // the same in UTF-8
      {"CAF\x82", "caf\x90", false},          // and in code page 437
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_folded(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(ListingPath, PrefixAsConfigured) {
  EXPECT_EQ(listing_path("C:\\BBS\\GAMES\\"), "C:\\BBS\\GAMES\\Files.bbs");
  EXPECT_EQ(listing_path("C:\\BBS\\GAMES"), "C:\\BBS\\GAMESFiles.bbs");
  EXPECT_EQ(listing_path(""), "Files.bbs");
}

}  // namespace
}  // namespace tarnwick
