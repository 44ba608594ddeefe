// The sample board in examples/board, which the README and the manual page show: its
// configuration must keep giving the run they describe.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_util.h"

namespace tarnwick::testing {
namespace {

const std::vector<std::string> kBoardFiles = {
    "TARNWICK.CFG",    "board.log",      "games/Files.bbs",
    "utils/Files.bbs", "docs/Files.bbs", "upload/Files.bbs",
};

std::string read_source(const std::string& name) {
  const std::string path = std::string(TARNWICK_SOURCE_DIR) + "/examples/board/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The reports and excerpts that every check of the sample board gives.
const std::vector<std::string> kFindings = {
    "<stamp>Processed Upload Area UPLOAD\\Files.bbs",
    "<stamp>Duplicate Upload = DOOM19S",
    "<stamp>+ 20 Dec 21:31:40 Jane Miller uploaded DOOM19S.ARJ ",
    "<stamp>+ 22 Dec 07:58:12 Jane Miller downloaded DOOM19S.ZIP ",
    "<stamp>Duplicate Upload = TETRIX11",
    "<stamp>+ 21 Dec 08:45:10 Bob Kessler uploaded TETRIX11.ZIP ",
    "<stamp>+ 21 Dec 09:12:44 Ann Lee downloaded TETRIX11.ZIP ",
    "<stamp>Duplicate Upload = LIST92",
    "<stamp>+ 22 Dec 07:55:02 Jane Miller uploaded LIST92.ZIP ",
    "<stamp>Duplicate Upload = TETRIX11",
    "<stamp>+ 21 Dec 08:45:10 Bob Kessler uploaded TETRIX11.ZIP ",
    "<stamp>+ 21 Dec 09:12:44 Ann Lee downloaded TETRIX11.ZIP ",
    "<stamp>End TARNWICK.LOG",
    "",
};

TEST(SampleBoard, MakeThenCheckReportTheSameDuplicates) {
  ScratchDir board;
  for (const std::string& name : kBoardFiles)
    board.write(name, read_source(name));

  const Ran make = run_tarnwick(board.root, {"-M"});
  EXPECT_EQ(make.status, 0);
  std::vector<std::string> make_section = {
      "<stamp>Begin TARNWICK.LOG",
      "<stamp>Building Index - Used GAMES\\Files.bbs",
      "<stamp>Building Index - Used UTILS\\Files.bbs",
      "<stamp>Building Index - Used DOCS\\Files.bbs",
  };
  make_section.insert(make_section.end(), kFindings.begin(), kFindings.end());
  EXPECT_EQ(mask_stamps(board.read("TARNWICK.LOG")), crlf(make_section));
  EXPECT_EQ(
      board.read("DUPES.IDX"),
      crlf({"DOOM19S.ZIP", "NETHACK3.ZIP", "TETRIX11.ZIP", "CHESS202.ARJ", "SOLIT40.ZIP",
            "ADVENT.ZIP", "ZORKTOOL.ZIP", "PKZ204G.EXE", "ARJ241A.EXE", "LIST92.ZIP", "FDFIX10.ZIP",
            "TETRIX11.ZIP", "BBSFAQ.TXT", "FIDONET.DOC", "README", "MODEMS.TXT"}));

  const Ran check = run_tarnwick(board.root, {"-C"});
  EXPECT_EQ(check.status, 0);
  std::vector<std::string> both = make_section;
  both.push_back("<stamp>Begin TARNWICK.LOG");
  both.insert(both.end(), kFindings.begin(), kFindings.end());
  EXPECT_EQ(mask_stamps(board.read("TARNWICK.LOG")), crlf(both));
}

}  // namespace
}  // namespace tarnwick::testing
