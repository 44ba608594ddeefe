// End to end: boards of long file names, as present-day listings write them (quoted names
// that hold spaces, names with several dots, names after a tab), and board logs that
// mention names in another case.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

using testing::board_out;
using testing::board_section;
using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

const Lines kConfig = {"FILE_AREA games\\", "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                       "DUP_LOG tarnwick.log", "MAX_LOG board.log"};

const std::string kGames = crlf({
    " Games and tools",
    "\"My File.zip\"  A file whose name holds a space",
    "\"My Other File.zip\"  Another one",
    "putty-0.81.zip  An SSH client",
    "This.Is.A.Long.Name.v2.tar.gz  A name of many dots",
    "linux-6.1.tar.gz\tkernel sources",
    "ZDE16.LBR  An editor",
    "FOO.ARJ\tv1.2 game",
});

const std::string kUploads = crlf({
    "\"my new upload.zip\"  Something new",
    "\"my file.zip\"  The same file again",
    "putty-0.82.zip  A newer SSH client",
    "this.is.another.name.zip  Unrelated",
    "zde16.lbr  The editor again",
    "LINUX-6.1.TAR.XZ  The same kernel, packed otherwise",
    "FOO.ZIP  The game again",
});

const std::string kBoardLog = crlf({
    "10:00 Ann uploaded \"My File.zip\" (12k)",
    "10:01 Bob uploaded putty-0.81.zip",
    "10:02 Uploaded ZDE16.LBR by Carl",
    "10:03 moved zde16.lbr to the editors",
    "10:04 got linux-6.1.tar.gz\tfrom Dan",
});

// The reports of the board above, after its area line and the upload line.
const Lines kReports = {
    "Duplicate Upload = my file",   "10:00 Ann uploaded \"My File.zip\" ",
    "Duplicate Upload = LINUX-6.1", "10:04 got linux-6.1.tar.gz\tfrom ",
    "Duplicate Upload = zde16",     "10:02 Uploaded ZDE16.LBR ",
    "10:03 moved zde16.lbr ",       "Duplicate Upload = FOO",
};

struct LongNames : ::testing::Test {
  ScratchDir dir;

  void write_board(const Lines& more_settings = {}) {
    Lines config = kConfig;
    config.insert(config.end(), more_settings.begin(), more_settings.end());
    dir.write("TARNWICK.CFG", crlf(config));
    dir.write("games/Files.bbs", kGames);
    dir.write("upload/Files.bbs", kUploads);
    dir.write("board.log", kBoardLog);
  }
  void expect_run(const std::string& mode, const Lines& lines) {
    std::remove(dir.path("TARNWICK.LOG").c_str());
    const Ran ran = run_tarnwick(dir.root, {mode});
    EXPECT_EQ(ran.status, 0) << mode;
    EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")), board_section(lines)) << mode;
    EXPECT_EQ(mask_stamps(ran.out), board_out(lines)) << mode;
  }
};

Lines then(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// A quoted name is one name, spaces and all, and no "my" of one name reports another's;
// a new version of a dotted name is a new file; the log's mention in another case is
// quoted; a name that ends in .tar and another packing is the same file.
TEST_F(LongNames, MakeAndCheck) {
  write_board();
  expect_run("-M", then({"Building Index - Used GAMES\\Files.bbs",
                         "Processed Upload Area UPLOAD\\Files.bbs"},
                        kReports));
  EXPECT_EQ(
      dir.read("DUPES.IDX"),
      crlf({"My File.zip", "My Other File.zip", "putty-0.81.zip", "This.Is.A.Long.Name.v2.tar.gz",
            "linux-6.1.tar.gz\tkernel", "ZDE16.LBR", "FOO.ARJ\tv1.2"}));
  expect_run("-C", then({"Processed Upload Area UPLOAD\\Files.bbs"}, kReports));
}

// An index of first words cut at the first space, as earlier builds wrote it: its lines
// are keyed by the same rule, so the quoted names it cut short match nothing, and the
// dotted ones match as in a new index.
TEST_F(LongNames, CheckAgainstAnEarlierIndex) {
  write_board();
  dir.write("DUPES.IDX", crlf({"\"My", "\"My", "putty-0.81.zip", "This.Is.A.Long.Name.v2.tar.gz",
                               "linux-6.1.tar.gz\tkernel", "ZDE16.LBR", "FOO.ARJ\tv1.2"}));
  expect_run("-C", then({"Processed Upload Area UPLOAD\\Files.bbs"},
                        {kReports.begin() + 2, kReports.end()}));
}

// IGNORE_NAME values are cut by the same rule, so linux-6.1 is ignored and ZDE16.LBR.OLD
// leaves zde16 reported; SHOW_WHERE names the entry without its quotes and finds its area
// by the quoted name.
TEST_F(LongNames, IgnoreNameAndShowWhere) {
  write_board({"IGNORE_NAME linux-6.1.tar.bz2", "IGNORE_NAME ZDE16.LBR.OLD", "SHOW_WHERE YES"});
  expect_run("-M",
             {"Building Index - Used GAMES\\Files.bbs", "Processed Upload Area UPLOAD\\Files.bbs",
              kReports[0], "  Listed as My File.zip in GAMES\\Files.bbs", kReports[1], kReports[4],
              "  Listed as ZDE16.LBR in GAMES\\Files.bbs", kReports[5], kReports[6], kReports[7],
              "  Listed as FOO.ARJ\tv1.2 in GAMES\\Files.bbs"});
}

}  // namespace
}  // namespace tarnwick
