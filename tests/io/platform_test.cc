// Names on a case-sensitive file system: upper-case configured paths find the files.
#include "io/platform.h"

#include <gtest/gtest.h>

#include <string>

#include "io/run_error.h"
#include "io/text_file.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::ScratchDir;

TEST(ResolvePath, FindsFilesWhateverTheirCase) {
  ScratchDir dir;
  dir.write("games/files.bbs", "x");
  dir.write("Both/FILES.BBS", "upper");
  dir.write("Both/Files.bbs", "exact");
  dir.write("order/AB", "upper first");
  dir.write("order/ab", "lower");
  struct Case {
    std::string name, resolved;
  } cases[] = {
      {"GAMES/Files.bbs", "games/files.bbs"}, {"GAMES\\FILES.BBS", "games/files.bbs"},
      {"BOTH/Files.bbs", "Both/Files.bbs"},   {"ORDER/Ab", "order/AB"},
      {"GAMES/NEW.IDX", "games/NEW.IDX"},     {"GAMES/", "games/"},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(resolve_path(dir.path(c.name), path), 0) << c.name;
    EXPECT_EQ(path, dir.path(c.resolved)) << c.name;
  }
  std::string path;
  EXPECT_EQ(resolve_path(dir.path("NONE/Files.bbs"), path), kPathNotFound);
  EXPECT_TRUE(file_exists(OpenFiles{}, dir.path("GAMES\\Files.bbs")));
}

TEST(ResolvePath, CreatedFileKeepsItsFormedName) {
  ScratchDir dir;
  dir.make_dir("bbs");
  OpenFiles files;
  open_file(files, dir.path("BBS\\Dupe.Idx"), 1, OpenMode::writing);
  close_all(files);
  EXPECT_TRUE(dir.exists("bbs/Dupe.Idx"));
  // Opened again under another spelling, the same file is found.
  open_file(files, dir.path("BBS/DUPE.IDX"), 1, OpenMode::appending);
  write_line(files, 1, "x");
  close_all(files);
  EXPECT_EQ(dir.read("bbs/Dupe.Idx"), "x\r\n");
  EXPECT_FALSE(dir.exists("bbs/DUPE.IDX"));
}

TEST(CheckFileName, NamingRules) {
  struct Case {
    const char* what;
    std::string name;
    int code;
  } cases[] = {
      {"empty", "", kBadFileNameOrNumber},
      {"plain", "C:\\BBS\\X.LOG", 0},
      {"colon past the drive", "BBS/X:LOG", kBadFileName},
      {"digit as a drive", "1:X", kBadFileName},
      {"dots", "A..B/C", 0},
      {"255-byte part", "BBS/" + std::string(255, 'a') + "/X", 0},
      {"256-byte part", "BBS/" + std::string(256, 'a') + "/X", kBadFileName},
      {"256-byte part, other separator", "BBS\\" + std::string(256, 'a'), kBadFileName},
      {"4095 bytes, all separators", std::string(4095, '/'), 0},
      {"4096 bytes, all separators", std::string(4096, '/'), kBadFileName},
      {"4096 bytes", std::string(4096, 'a'), kBadFileName},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_file_name(c.name), c.code) << c.what;
  for (const char c : std::string("*?\"+,;<=>[]|")) {
    EXPECT_EQ(check_file_name(std::string("A") + c), kBadFileName) << c;
  }
}

TEST(PlatformReplace, RenamesOverAnExistingFile) {
  ScratchDir dir;
  dir.write("DUPE.NEW", "new index\r\n");
  dir.write("DUPE.IDX", "old index\r\n");
  EXPECT_EQ(platform_replace(dir.path("DUPE.NEW"), dir.path("DUPE.IDX")), 0);
  EXPECT_EQ(dir.read("DUPE.IDX"), "new index\r\n");
  EXPECT_FALSE(dir.exists("DUPE.NEW"));
  // Where nothing is there yet, the file simply takes the new name.
  dir.write("A.NEW", "a");
  EXPECT_EQ(platform_replace(dir.path("A.NEW"), dir.path("A.IDX")), 0);
  EXPECT_EQ(dir.read("A.IDX"), "a");
}

TEST(PlatformReplace, RefusalsAreFailureCodes) {
  ScratchDir dir;
  dir.write("KEEP.IDX", "kept");
  EXPECT_EQ(platform_replace(dir.path("GONE.NEW"), dir.path("KEEP.IDX")), kFileNotFound);
  EXPECT_EQ(dir.read("KEEP.IDX"), "kept");
  dir.write("X.NEW", "x");
  EXPECT_EQ(platform_replace(dir.path("X.NEW"), dir.path("NODIR/X.IDX")), kPathNotFound);
  EXPECT_EQ(dir.read("X.NEW"), "x");
}

}  // namespace
}  // namespace tarnwick
