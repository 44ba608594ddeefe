// The sample board in examples/board, which the README and the manual page show: its
// configuration must keep giving the run they describe.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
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

// The -M section of the sample board, stamps masked: `areas` after the Begin line, then
// `findings`.
std::string make_section(const std::vector<std::string>& areas,
                         const std::vector<std::string>& findings) {
  std::vector<std::string> lines = {"<stamp>Begin TARNWICK.LOG"};
  lines.insert(lines.end(), areas.begin(), areas.end());
  lines.insert(lines.end(), findings.begin(), findings.end());
  return crlf(lines);
}

const std::vector<std::string> kAreasUsed = {
    "<stamp>Building Index - Used GAMES\\Files.bbs",
    "<stamp>Building Index - Used UTILS\\Files.bbs",
    "<stamp>Building Index - Used DOCS\\Files.bbs",
};

// The lines of the sample that are settings once their leading ";" is removed.
std::vector<std::string> commented_settings(const std::string& sample) {
  std::vector<std::string> lines;
  std::istringstream in(sample);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line[0] == ';' && line[1] >= 'A' && line[1] <= 'Z')
      lines.push_back(line);
  }
  return lines;
}

// What a -M run on a copy of the sample board leaves.
struct SampleRun {
  Ran ran;
  std::string log;                           ///< TARNWICK.LOG, stamps masked
  std::map<std::string, std::string> files;  ///< every file of the board, afterwards
};

using Added = std::vector<std::pair<std::string, std::string>>;

// Runs the sample board (-M, or `arguments`) as shipped, or with the line `uncomment`
// made a setting, with `added` appended to the board's files.
SampleRun run_sample(const std::string& uncomment, const Added& added,
                     const std::vector<std::string>& arguments = {"-M"}) {
  ScratchDir board;
  for (const std::string& name : kBoardFiles) {
    std::string bytes = read_source(name);
    if (name == "TARNWICK.CFG" && !uncomment.empty()) {
      const std::size_t at = bytes.find("\n" + uncomment + "\n");
      if (at == std::string::npos) throw std::runtime_error("not in the sample: " + uncomment);
      bytes.erase(at + 1, 1);
    }
    board.write(name, bytes);
  }
  for (const auto& [name, more] : added)
    board.write(name, board.read(name) + more);
  SampleRun run{run_tarnwick(board.root, arguments), "", snapshot(board)};
  run.log = mask_stamps(board.read("TARNWICK.LOG"));
  return run;
}

// 200 more uploads, none of them listed in an area.
std::string more_uploads() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 200; ++i)
    lines.push_back("NEW" + std::to_string(1000 + i) + ".ZIP      1,000 12-23-94  An upload.");
  return crlf(lines);
}

// Where a diagnostic names a missing folder below /srv: in the system's separators, and
// in upper case where the system finds no folder of that name in any case.
bool names_a_folder_below_srv(const std::string& err) {
  const std::size_t at = err.find("there is no folder ");
  if (at == std::string::npos) return false;
  std::string folder = err.substr(at + 19, 4);
  for (char& c : folder)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folder == "/srv" || folder == "\\srv";
}

// Every setting that the sample holds commented out, its ";" removed as the sample's
// comments say, takes effect: each row gives the board what the setting acts on, and the
// run with the line as shipped and the run with it un-commented must differ as the
// setting says.
struct Uncommented {
  std::string line;
  Added added;
  std::function<void(const SampleRun& shipped, const SampleRun& uncommented)> expect;
  std::vector<std::string> arguments = {"-M"};
};

// The -F section of the sample board for DOOM19S.ARJ, the upload reported, stamps masked:
// `more` after its report.
std::string hook_section(const std::vector<std::string>& more) {
  std::vector<std::string> lines = {"<stamp>Begin TARNWICK.LOG",
                                    "<stamp>Checking Upload upload/DOOM19S.ARJ",
                                    "<stamp>Duplicate Upload = DOOM19S",
                                    "<stamp>+ 20 Dec 21:31:40 Jane Miller uploaded DOOM19S.ARJ ",
                                    "<stamp>+ 22 Dec 07:58:12 Jane Miller downloaded DOOM19S.ZIP "};
  lines.insert(lines.end(), more.begin(), more.end());
  lines.insert(lines.end(), {"<stamp>End TARNWICK.LOG", ""});
  return crlf(lines);
}

const std::vector<Uncommented> kUncommented = {
    {";DRIVE_MAP C: /srv/dosbox/c",
     // An area added at the end of the file, where a DOS board keeps its drive letters.
     {{"TARNWICK.CFG", "FILE_AREA C:\\GAMES\\\n"}},
     [](const SampleRun& shipped, const SampleRun& uncommented) {
       std::vector<std::string> areas = kAreasUsed;
       areas.push_back("<stamp>*Can't find C:\\GAMES\\Files.bbs Continuing..");
       const std::string section = make_section(areas, kFindings);
       EXPECT_EQ(shipped.log, section);
       EXPECT_EQ(uncommented.log, section) << "the log shows the path as written";
       // Mapped, C: is looked for below /srv/dosbox/c, which is not there.
       EXPECT_FALSE(names_a_folder_below_srv(shipped.ran.err)) << shipped.ran.err;
       EXPECT_TRUE(names_a_folder_below_srv(uncommented.ran.err)) << uncommented.ran.err;
#ifndef _WIN32
       EXPECT_NE(shipped.ran.err.find("there is no drive C:, and no DRIVE_MAP line maps it"),
                 std::string::npos)
           << shipped.ran.err;
#endif
     }},
    {";SHOW_WHERE YES",
     {},
     [](const SampleRun& shipped, const SampleRun& uncommented) {
       EXPECT_EQ(shipped.log, make_section(kAreasUsed, kFindings));
       EXPECT_EQ(uncommented.log,
                 make_section(kAreasUsed,
                              {
                                  "<stamp>Processed Upload Area UPLOAD\\Files.bbs",
                                  "<stamp>Duplicate Upload = DOOM19S",
                                  "<stamp>  Listed as DOOM19S.ZIP in GAMES\\Files.bbs",
                                  "<stamp>+ 20 Dec 21:31:40 Jane Miller uploaded DOOM19S.ARJ ",
                                  "<stamp>+ 22 Dec 07:58:12 Jane Miller downloaded DOOM19S.ZIP ",
                                  "<stamp>Duplicate Upload = TETRIX11",
                                  "<stamp>  Listed as TETRIX11.ZIP in GAMES\\Files.bbs",
                                  "<stamp>+ 21 Dec 08:45:10 Bob Kessler uploaded TETRIX11.ZIP ",
                                  "<stamp>+ 21 Dec 09:12:44 Ann Lee downloaded TETRIX11.ZIP ",
                                  "<stamp>Duplicate Upload = LIST92",
                                  "<stamp>  Listed as LIST92.ZIP in UTILS\\Files.bbs",
                                  "<stamp>+ 22 Dec 07:55:02 Jane Miller uploaded LIST92.ZIP ",
                                  "<stamp>Duplicate Upload = TETRIX11",
                                  "<stamp>  Listed as TETRIX11.ZIP in UTILS\\Files.bbs",
                                  "<stamp>+ 21 Dec 08:45:10 Bob Kessler uploaded TETRIX11.ZIP ",
                                  "<stamp>+ 21 Dec 09:12:44 Ann Lee downloaded TETRIX11.ZIP ",
                                  "<stamp>End TARNWICK.LOG",
                                  "",
                              }));
     }},
    {";IGNORE_NAME FILES.BBS",
     // A listing uploaded along with the files, and one listed in an area.
     {{"upload/Files.bbs", "FILES.BBS         1,044 12-22-94  The uploader's own listing.\r\n"},
      {"docs/Files.bbs", "FILES.ZIP        12,400 11-11-94  Every listing of this board.\r\n"}},
     [](const SampleRun& shipped, const SampleRun& uncommented) {
       std::vector<std::string> reported = kFindings;
       reported.insert(reported.end() - 2, "<stamp>Duplicate Upload = FILES");
       EXPECT_EQ(shipped.log, make_section(kAreasUsed, reported));
       EXPECT_EQ(uncommented.log, make_section(kAreasUsed, kFindings));
     }},
    {";MAX_UPLOADS 500",
     {{"upload/Files.bbs", more_uploads()}},
     [](const SampleRun& shipped, const SampleRun& uncommented) {
       EXPECT_EQ(shipped.ran.status, 1);
       EXPECT_EQ(shipped.log,
                 make_section(kAreasUsed, {"<stamp>*Error - Upload Files.bbs exceeds 200 entries",
                                           "<stamp>End TARNWICK.LOG", ""}));
       EXPECT_EQ(uncommented.ran.status, 0);
       EXPECT_EQ(uncommented.log, make_section(kAreasUsed, kFindings));
     }},
    {";QUARANTINE rejected\\",
     // The upload itself, and the folder; the index of a -M run before.
     {{"upload/DOOM19S.ARJ", "the upload"},
      {"rejected/README", "moved uploads"},
      {"DUPES.IDX", "DOOM19S.ZIP\r\n"}},
     [](const SampleRun& shipped, const SampleRun& uncommented) {
       EXPECT_EQ(shipped.ran.status, 3);
       EXPECT_EQ(shipped.log, hook_section({}));
       EXPECT_EQ(shipped.files.count("upload/DOOM19S.ARJ"), 1u);
       EXPECT_EQ(uncommented.ran.status, 3);
       EXPECT_EQ(uncommented.log,
                 hook_section({"<stamp>Moved upload/DOOM19S.ARJ to REJECTED\\DOOM19S.ARJ"}));
       EXPECT_EQ(uncommented.files.count("upload/DOOM19S.ARJ"), 0u);
       EXPECT_EQ(uncommented.files.at("rejected/DOOM19S.ARJ"), "the upload");
     },
     {"-F", "upload/DOOM19S.ARJ"}},
    {";HOOK_FAILURE ACCEPT",
     // No index yet: the check cannot run.
     {},
     [](const SampleRun& shipped, const SampleRun& uncommented) {
       const std::string section =
           crlf({"<stamp>Begin TARNWICK.LOG", "<stamp>Checking Upload upload/DOOM19S.ARJ",
                 "<stamp>*Index DUPES.IDX not found - Tarnwick terminated",
                 "<stamp>End TARNWICK.LOG", ""});
       EXPECT_EQ(shipped.ran.status, 1);
       EXPECT_EQ(shipped.log, section);
       EXPECT_EQ(uncommented.ran.status, 0);
       EXPECT_EQ(uncommented.log, section);
       EXPECT_EQ(uncommented.ran.err, shipped.ran.err);
     },
     {"-F", "upload/DOOM19S.ARJ"}},
};

TEST(SampleBoard, HoldsNoEndOfFileMark) {
  EXPECT_EQ(read_source("TARNWICK.CFG").find('\x1a'), std::string::npos);
}

TEST(SampleBoard, EveryCommentedSettingTakesEffectOnceUncommented) {
  std::vector<std::string> rows;
  for (const Uncommented& row : kUncommented)
    rows.push_back(row.line);
  ASSERT_EQ(commented_settings(read_source("TARNWICK.CFG")), rows)
      << "a setting of the sample has no row here, or a row names no line of the sample";
  for (const Uncommented& row : kUncommented) {
    SCOPED_TRACE(row.line);
    row.expect(run_sample("", row.added, row.arguments),
               run_sample(row.line, row.added, row.arguments));
  }
}

}  // namespace
}  // namespace tarnwick::testing
