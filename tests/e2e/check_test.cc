// End to end: the index build and the duplicate check over small boards in a scratch folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/text.h"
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

struct CheckTest : ::testing::Test {
  ScratchDir dir;
  Lines config_lines = testing::kBoardSettings;

  Ran run(const std::string& mode) {
    dir.write("TARNWICK.CFG", crlf(config_lines));
    return run_tarnwick(dir.root, {mode});
  }
  std::string log() const { return mask_stamps(dir.read("TARNWICK.LOG")); }
  std::string index() const { return dir.read("DUPES.IDX"); }

  void expect_run(const Ran& ran, int status, const Lines& lines, bool ended = true) {
    EXPECT_EQ(ran.status, status);
    EXPECT_EQ(log(), board_section(lines, ended));
    EXPECT_EQ(mask_stamps(ran.out), board_out(lines, ended));
  }
};

TEST_F(CheckTest, TypicalCheckWithOneDuplicate) {
  dir.write("upload/Files.bbs", crlf({" Uploads", "FOO.ZIP  A foo upload", "   more about it",
                                      "NEW.ZIP  Something new"}));
  dir.write("dupes.idx", crlf({"BAR.ZIP", "FOO.ARJ", "FOOBAR.ZIP"}));
  dir.write("board.log", crlf({"caller uploaded FOO.ZIP today", "nothing", "FOO", "got FOOBAR.ZIP",
                               "x FOO", "foo.zip in lower case"}));
  expect_run(run("-C"), 0,
             {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = FOO",
              "caller uploaded FOO.ZIP ", "FOO", "got FOOBAR.ZIP", "x FOO", "foo.zip "});
}

TEST_F(CheckTest, LongExcerptStartsItsOwnScreenRow) {
  const std::string mention =
      "21 Dec 08:45:10 somebody-with-a-very-long-name-indeed uploaded FOO.ZIP ";
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP x"}));
  dir.write("dupes.idx", crlf({"FOO.ZIP"}));
  dir.write("board.log", crlf({mention + "(41238 bytes)"}));
  const Ran ran = run("-C");
  const Lines lines = {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = FOO",
                       mention};
  EXPECT_EQ(log(), board_section(lines));
  // The stamp fills 21 columns; the 72-character excerpt does not fit beside it.
  const std::string screen = mask_stamps(ran.out);
  EXPECT_NE(screen.find("<stamp>\r\n" + mention + "\r\n<stamp>End "), std::string::npos) << screen;
}

TEST_F(CheckTest, MakeOverSeveralAreas) {
  config_lines = {"FILE_AREA games\\",    "FILE_AREA utils/",     "FILE_AREA missing\\",
                  "FILE_AREA utils",      "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                  "DUP_LOG tarnwick.log", "MAX_LOG board.log"};
  dir.write("games/Files.bbs",
            crlf({" Games", "", "---------", "\fFORM.ZIP dropped", "DOOM.ZIP  123 Doom",
                  "          continued", "TETRIS.ZIP\tA game with tabs", "README",
                  "foo.zip lower case"}));
  dir.write("utils/FILES.BBS", crlf({"PKZ.EXE zipper", "DOOM.ZIP  listed twice"}));
  dir.write("upload/Files.bbs", crlf({"DOOM.ARJ repacked", "PKZ.ZIP other", "FOO.ZIP upper"}));
  dir.write("board.log", crlf({"got DOOM.ARJ", "got PKZ.ZIP"}));
  const Lines lines = {"Building Index - Used GAMES\\Files.bbs",
                       "Building Index - Used UTILS/Files.bbs",
                       "*Can't find MISSING\\Files.bbs Continuing..",
                       "*Can't find UTILSFiles.bbs Continuing..",
                       "Processed Upload Area UPLOAD\\Files.bbs",
                       "Duplicate Upload = DOOM",
                       "got DOOM.ARJ",
                       "Duplicate Upload = FOO",  // foo.zip is listed: names match in any case
                       "Duplicate Upload = PKZ",
                       "got PKZ.ZIP",
                       "Duplicate Upload = DOOM",
                       "got DOOM.ARJ"};
  expect_run(run("-M"), 0, lines);
  const std::string expected_index =
      crlf({"DOOM.ZIP", "TETRIS.ZIP\tA", "README", "foo.zip", "PKZ.EXE", "DOOM.ZIP"});
  EXPECT_EQ(index(), expected_index);
  run("-M");
  EXPECT_EQ(index(), expected_index);  // the same listings give the same bytes
}

TEST_F(CheckTest, UploadCapacity) {
  for (const int entries : {200, 201}) {
    std::string listing = " Uploads\r\n\r\n";
    for (int i = 1; i <= entries; ++i) {
      listing += "FILE" + std::to_string(i) + ".ZIP x\r\n -- dropped line\r\n";
    }
    dir.write("upload/Files.bbs", listing);
    dir.write("dupes.idx", crlf({"FILE200.ZIP"}));
    dir.write("board.log", "");
    std::remove(dir.path("TARNWICK.LOG").c_str());
    if (entries == 200) {
      expect_run(run("-C"), 0,
                 {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = FILE200"});
    } else {
      expect_run(run("-C"), 1, {"*Error - Upload Files.bbs exceeds 200 entries"});
    }
  }
}

TEST_F(CheckTest, MissingUploadListing) {
  dir.write("games/Files.bbs", crlf({"DOOM.ZIP x"}));
  for (const std::string mode : {"-C", "-M"}) {
    std::remove(dir.path("TARNWICK.LOG").c_str());
    Lines lines;
    if (mode == "-M") {
      lines = {"Building Index - Used GAMES\\Files.bbs",
               "*Can't find UTILS\\Files.bbs Continuing.."};
    }
    lines.push_back("*Upload UPLOAD\\Files.bbs not found - Tarnwick terminated");
    expect_run(run(mode), 1, lines);
  }
  EXPECT_EQ(index(), crlf({"DOOM.ZIP"}));  // the new index stays
}

// -C before any -M: the reason is in the activity log as well as on the screen.
TEST_F(CheckTest, MissingIndex) {
  struct Case {
    std::string file_index, message;
  } cases[] = {
      {"dupes.idx", "*Index DUPES.IDX not found - Tarnwick terminated"},
      {"", "*Index  not found - Tarnwick terminated"},
  };
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP x"}));
  for (const Case& c : cases) {
    std::remove(dir.path("TARNWICK.LOG").c_str());
    config_lines[3] = "FILE_INDEX " + c.file_index;
    config_lines[5] = "MAX_LOG";  // no board log either: its line comes first
    const Lines lines = {"Processed Upload Area UPLOAD\\Files.bbs",
                         "*Can't find *Error in processing\\ Continuing..", c.message};
    expect_run(run("-C"), 1, lines);
  }
}

// The index's path is a piece of its own: when it does not fit beside "*Index " it starts
// the next screen row, and so does the rest of the line; the file line stays whole.
TEST_F(CheckTest, MissingIndexWithALongPath) {
  const std::string path = std::string(60, 'X') + "/DUPES.IDX";
  config_lines[3] = "FILE_INDEX " + path;
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP x"}));
  dir.write("board.log", "");
  const Ran ran = run("-C");
  EXPECT_EQ(ran.status, 1);
  const std::string message = "*Index " + path + " not found - Tarnwick terminated";
  EXPECT_EQ(log(), board_section({"Processed Upload Area UPLOAD\\Files.bbs", message}));
  EXPECT_NE(mask_stamps(ran.out).find("<stamp>*Index \r\n" + path +
                                      "\r\n not found - Tarnwick terminated\r\n<stamp>End "),
            std::string::npos)
      << ran.out;
}

TEST_F(CheckTest, MissingBoardLog) {
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP x"}));
  dir.write("dupes.idx", crlf({"FOO.ARJ"}));
  for (const std::string max_log : {"board.log", ""}) {
    std::remove(dir.path("TARNWICK.LOG").c_str());
    config_lines[5] = "MAX_LOG " + max_log;
    // An empty value names no file: two spaces stand before "Continuing..".
    expect_run(run("-C"), 0,
               {"Processed Upload Area UPLOAD\\Files.bbs",
                "*Can't find " + upper_case(max_log) + " Continuing..", "Duplicate Upload = FOO"});
  }
}

TEST_F(CheckTest, IndexInAMissingFolder) {
  config_lines[3] = "FILE_INDEX nowhere\\dupes.idx";
  dir.write("games/Files.bbs", crlf({"DOOM.ZIP x"}));
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP x"}));
  expect_run(run("-M"), 1, {"* Unknown Runtime Error  76 "});
}

// Files that exist but hold no line are read as holding none.
TEST_F(CheckTest, FilesWithoutLines) {
  for (const std::string empty : {"", "\x1a",
                                  "\x1a"
                                  "DOOM.ZIP x\r\n"}) {
    std::remove(dir.path("TARNWICK.LOG").c_str());
    dir.write("games/Files.bbs", empty);
    dir.write("utils/Files.bbs", crlf({"DOOM.ZIP x"}));
    dir.write("upload/Files.bbs", crlf({"DOOM.ZIP x"}));
    dir.write("board.log", empty);
    expect_run(run("-M"), 0,
               {"Building Index - Used GAMES\\Files.bbs", "Building Index - Used UTILS\\Files.bbs",
                "Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = DOOM"});

    std::remove(dir.path("TARNWICK.LOG").c_str());
    dir.write("upload/Files.bbs", empty);
    expect_run(run("-C"), 0, {"Processed Upload Area UPLOAD\\Files.bbs"});

    std::remove(dir.path("TARNWICK.LOG").c_str());
    dir.write("upload/Files.bbs", crlf({"DOOM.ZIP x"}));
    dir.write("DUPES.IDX", empty);  // the name the -M run above created
    expect_run(run("-C"), 0, {"Processed Upload Area UPLOAD\\Files.bbs"});
  }
}

TEST_F(CheckTest, BaseNamesAndKeys) {
  dir.write("upload/Files.bbs",
            crlf({"README  The documentation.", "NODOT a file without a dot", "A.ZIP one letter",
                  "FOO.ZIP x", ".PROFILE an empty base name", "FOO.TAR.GZ same base"}));
  dir.write("dupes.idx", crlf({"README", "", ".ZIP", "FOO.ZIP", "A.ZIP", "NODOT", "B.ZIP"}));
  dir.write("board.log", "");
  expect_run(run("-C"), 0,
             {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = README",
              "Duplicate Upload = FOO", "Duplicate Upload = FOO", "Duplicate Upload = A",
              "Duplicate Upload = NODOT"});
}

// With no upload line to read, the scan still runs without the trap: a failure in it
// gives the untrapped report, not a trapped line.
TEST_F(CheckTest, EmptyUploadListingLeavesTheScanUntrapped) {
  dir.write("upload/Files.bbs", "");
  dir.write("dupes.idx", std::string(40000, 'x') + "\r\n");
  dir.write("board.log", "");
  const Ran ran = run("-C");
  EXPECT_EQ(ran.status, 1);
  const Lines lines = {"Processed Upload Area UPLOAD\\Files.bbs"};
  EXPECT_EQ(log(), board_section(lines, false));
  EXPECT_EQ(mask_stamps(ran.out), board_out(lines, false) + "\r\n" +
                                      testing::report("Illegal function call", 5) + "\r\n");
}

// Names are one name in any case of a to z, in the index and in the board log, and only
// so: [ and {, or UTF-8 \xc3\x89 and \xc3\xa9 (E and e with an acute accent), are as far
// apart as any two bytes.
TEST_F(CheckTest, NamesFoldOnlyAToZ) {
  dir.write("upload/Files.bbs", crlf({"X{1.ZIP a", "caf\xc3\xa9.zip b"}));
  dir.write("dupes.idx", crlf({"X[1.ZIP", "CAF\xc3\x89.ZIP", "x{1.arj", "CAF\xc3\xa9.ARJ"}));
  dir.write("board.log",
            crlf({"got X[1.ZIP", "got x{1.zip", "got CAF\xc3\x89.ZIP", "got Caf\xc3\xa9.zip"}));
  expect_run(run("-C"), 0,
             {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = X{1", "got x{1.zip",
              "Duplicate Upload = caf\xc3\xa9", "got Caf\xc3\xa9.zip"});
}

TEST_F(CheckTest, RepeatedUploadNamesAndSeveralIndexLines) {
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP a", "FOO.ARJ b"}));
  dir.write("dupes.idx", crlf({"FOO.LZH", "BAR.ZIP", "FOO.ZOO"}));
  dir.write("board.log", crlf({"one FOO here", "two FOO"}));
  const Lines report = {"Duplicate Upload = FOO", "one FOO ", "two FOO"};
  Lines lines = {"Processed Upload Area UPLOAD\\Files.bbs"};
  for (int i = 0; i < 4; ++i)
    lines.insert(lines.end(), report.begin(), report.end());
  expect_run(run("-C"), 0, lines);
}

}  // namespace
}  // namespace tarnwick
