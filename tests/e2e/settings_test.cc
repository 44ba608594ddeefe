// End to end: SHOW_WHERE, IGNORE_NAME and MAX_UPLOADS in whole runs of the built program
// over small boards in a scratch folder, each run's activity log and screen written out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using Lines = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

const Lines& kConfig = testing::kBoardSettings;

// The activity log's new section and standard output; a run that did not end in order
// ends with the untrapped report of the scan.
std::string section(const Lines& lines, bool ended) {
  return testing::board_section(lines, ended);
}
std::string screen(const Lines& lines, bool ended) {
  if (ended) return testing::board_out(lines);
  return testing::board_out(lines, false) + "\r\n" + testing::report("Illegal function call", 5) +
         "\r\n";
}

// An upload listing of `entries` entry lines FILE1.ZIP, FILE2.ZIP and on, each followed by
// a continuation line that is not an entry.
std::string uploads_of(int entries) {
  std::string listing = " Uploads\r\n\r\n";
  for (int i = 1; i <= entries; ++i)
    listing += "FILE" + std::to_string(i) + ".ZIP x\r\n -- not an entry\r\n";
  return listing;
}

struct Row {
  const char* what;
  Lines settings;  // added to kConfig
  Files files;
  const char* mode;
  int status;
  Lines log;
  bool ended = true;  // false: the run ends with the untrapped report
};

void expect_row(const Row& row) {
  ScratchDir dir;
  Lines config = kConfig;
  config.insert(config.end(), row.settings.begin(), row.settings.end());
  dir.write("TARNWICK.CFG", crlf(config));
  for (const auto& [name, bytes] : row.files)
    dir.write(name, bytes);
  const Ran ran = run_tarnwick(dir.root, {row.mode});
  EXPECT_EQ(ran.status, row.status) << row.what;
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")), section(row.log, row.ended)) << row.what;
  EXPECT_EQ(mask_stamps(ran.out), screen(row.log, row.ended)) << row.what;
}

// DOOM is listed twice in GAMES and once in UTILS, and uploaded twice (two reports for
// each index line); the k-th index line of a text stands for the k-th entry of that first
// word, taking the areas in order.
const Files kDoomBoard = {
    {"games/Files.bbs", crlf({" Games", "DOOM.ZIP  the first", "   continued", "QUAKE.ZIP  q",
                              "DOOM.ZIP  listed again", "doom.arj  in lower case"})},
    {"utils/Files.bbs", crlf({"DOOM.ZIP  a third time"})},
    {"upload/Files.bbs", crlf({"DOOM.LZH  one", "NEW.ZIP  new", "DOOM.ZOO  two"})},
    {"board.log", crlf({"got DOOM.LZH", "nothing"})},
};

TEST(Settings, ShowWhere) {
  const Lines doom_in_games = {"Duplicate Upload = DOOM",
                               "  Listed as DOOM.ZIP in GAMES\\Files.bbs", "got DOOM.LZH"};
  const Lines doom_in_utils = {"Duplicate Upload = DOOM",
                               "  Listed as DOOM.ZIP in UTILS\\Files.bbs", "got DOOM.LZH"};
  const Lines lower_doom = {"Duplicate Upload = DOOM", "  Listed as doom.arj in GAMES\\Files.bbs",
                            "got DOOM.LZH"};
  auto twice = [](const Lines& report) {
    Lines lines = report;
    lines.insert(lines.end(), report.begin(), report.end());
    return lines;
  };
  auto then = [](Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const Lines built = {"Building Index - Used GAMES\\Files.bbs",
                       "Building Index - Used UTILS\\Files.bbs",
                       "Processed Upload Area UPLOAD\\Files.bbs"};
  Files older_index = kDoomBoard;
  // Built when UTILS listed DOOM.ZIP twice and GAMES held NUKE.ZIP, since taken out.
  older_index.emplace_back("dupes.idx", crlf({"DOOM.ZIP", "DOOM.ZIP", "doom.arj", "DOOM.ZIP",
                                              "DOOM.ZIP", "NUKE.ZIP", "Doom.zip"}));
  older_index.emplace_back("upload/Files.bbs", crlf({"DOOM.LZH x", "NUKE.ARJ y"}));
  const Lines gone_nuke = {"Duplicate Upload = NUKE",
                           "  Listed as NUKE.ZIP (in no area listing now)"};
  const Lines doom_gone = {"Duplicate Upload = DOOM",
                           "  Listed as DOOM.ZIP (in no area listing now)", "got DOOM.LZH"};
  // Each index line of DOOM reported for both uploads, with the entry it stands for.
  const Lines doom_reported_everywhere =
      then(then(then(then(built, twice(doom_in_games)), twice(doom_in_games)), twice(lower_doom)),
           twice(doom_in_utils));
  const Row rows[] = {
      {.what = "a name listed twice in one area and once in another, uploaded twice",
       .settings = {"SHOW_WHERE YES"},
       .files = kDoomBoard,
       .mode = "-M",
       .status = 0,
       .log = doom_reported_everywhere},
      {.what = "the setting in lower case",
       .settings = {"show_where yes"},
       .files = kDoomBoard,
       .mode = "-M",
       .status = 0,
       .log = doom_reported_everywhere},
      {.what = "an index older than the listings: more lines of a text than entries, a name no "
               "longer listed, a spelling no longer listed",
       .settings = {"SHOW_WHERE YES"},
       .files = older_index,
       .mode = "-C",
       .status = 0,
       .log = {"Processed Upload Area UPLOAD\\Files.bbs",
               doom_in_games[0],
               doom_in_games[1],
               doom_in_games[2],
               doom_in_games[0],
               doom_in_games[1],
               doom_in_games[2],
               lower_doom[0],
               lower_doom[1],
               lower_doom[2],
               doom_in_utils[0],
               doom_in_utils[1],
               doom_in_utils[2],
               doom_gone[0],
               doom_gone[1],
               doom_gone[2],
               gone_nuke[0],
               gone_nuke[1],
               "Duplicate Upload = DOOM",
               "  Listed as Doom.zip (in no area listing now)",
               "got DOOM.LZH"}},
      {.what = "missing listings are passed over",
       .settings = {"FILE_AREA missing\\", "SHOW_WHERE YES"},
       .files = {{"utils/Files.bbs", crlf({"DOOM.ZIP  u"})},
                 {"upload/Files.bbs", crlf({"DOOM.LZH x"})},
                 {"dupes.idx", crlf({"DOOM.ZIP"})}},
       .mode = "-C",
       .status = 0,
       .log = {"Processed Upload Area UPLOAD\\Files.bbs", "*Can't find BOARD.LOG Continuing..",
               "Duplicate Upload = DOOM", "  Listed as DOOM.ZIP in UTILS\\Files.bbs"}},
      {.what = "an over-long line in a listing fails the scan, untrapped",
       .settings = {"SHOW_WHERE YES"},
       .files = {{"games/Files.bbs", std::string(40000, 'x') + "\r\n"},
                 {"upload/Files.bbs", crlf({"DOOM.LZH x"})},
                 {"dupes.idx", crlf({"DOOM.ZIP"})},
                 {"board.log", ""}},
       .mode = "-C",
       .status = 1,
       .log = {"Processed Upload Area UPLOAD\\Files.bbs"},
       .ended = false},
      {.what = "listings are not read when no upload name can be reported",
       .settings = {"SHOW_WHERE YES", "IGNORE_NAME doom"},
       .files = {{"games/Files.bbs", std::string(40000, 'x') + "\r\n"},
                 {"upload/Files.bbs", crlf({"DOOM.LZH x", ".PROFILE y"})},
                 {"dupes.idx", crlf({"DOOM.ZIP"})},
                 {"board.log", ""}},
       .mode = "-C",
       .status = 0,
       .log = {"Processed Upload Area UPLOAD\\Files.bbs"}},
  };
  for (const Row& row : rows)
    expect_row(row);

  // Any value but YES leaves the setting off: the run is the one without the line.
  const Lines plain = {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = DOOM",
                       "got DOOM.LZH"};
  Files board = kDoomBoard;
  board.emplace_back("dupes.idx", crlf({"DOOM.ZIP"}));
  for (const char* line : {"SHOW_WHERE NO", "SHOW_WHERE YES PLEASE", "SHOW_WHERE", "SHOW_WHERE Y",
                           "SHOW_WHERE\tYES"}) {
    expect_row({.what = line,
                .settings = {line},
                .files = board,
                .mode = "-C",
                .status = 0,
                .log = then(plain, {plain[1], plain[2]})});
  }
}

TEST(Settings, IgnoreName) {
  const Files board = {
      {"games/Files.bbs", crlf({"FILES.BBS  this listing", "README.TXT  r", "DOOM.ZIP  d"})},
      {"utils/Files.bbs", crlf({"FILES.PCB  this listing", "files.zip  the listings"})},
      {"upload/Files.bbs", crlf({"FILES.BBS  again", "files.pcb  again", "Files.zip  again",
                                 "FILESZ14.LBR  a longer name", "README.DOC  r", "DOOM.LZH  d"})},
      {"board.log", crlf({"listed FILES.BBS", "got DOOM.LZH", "read README"})},
  };
  const Lines built = {"Building Index - Used GAMES\\Files.bbs",
                       "Building Index - Used UTILS\\Files.bbs",
                       "Processed Upload Area UPLOAD\\Files.bbs"};
  auto then = [](Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const Lines files_report = {"Duplicate Upload = FILES", "listed FILES.BBS",
                              "Duplicate Upload = files", "listed FILES.BBS",
                              "Duplicate Upload = Files", "listed FILES.BBS"};
  const Lines readme = {"Duplicate Upload = README", "read README"};
  const Lines doom = {"Duplicate Upload = DOOM", "got DOOM.LZH"};
  const Row rows[] = {
      {.what = "without the setting",
       .settings = {},
       .files = board,
       .mode = "-M",
       .status = 0,
       .log = then(then(then(then(then(built, files_report), readme), doom), files_report),
                   files_report)},
      {.what = "a name with its extension silences every extension and case",
       .settings = {"IGNORE_NAME FILES.BBS"},
       .files = board,
       .mode = "-M",
       .status = 0,
       .log = then(then(built, readme), doom)},
      {.what = "several lines, in any case, with and without an extension",
       .settings = {"ignore_name files.xyz", "IGNORE_NAME readme"},
       .files = board,
       .mode = "-M",
       .status = 0,
       .log = then(built, doom)},
      {.what = "a longer or shorter name is another name",
       .settings = {"IGNORE_NAME FILESZ", "IGNORE_NAME FILE"},
       .files = board,
       .mode = "-M",
       .status = 0,
       .log = then(then(then(then(then(built, files_report), readme), doom), files_report),
                   files_report)},
      {.what = "with SHOW_WHERE, an ignored name has no line either",
       .settings = {"IGNORE_NAME FILES", "SHOW_WHERE YES"},
       .files = board,
       .mode = "-M",
       .status = 0,
       .log = then(built, {readme[0], "  Listed as README.TXT in GAMES\\Files.bbs", readme[1],
                           doom[0], "  Listed as DOOM.ZIP in GAMES\\Files.bbs", doom[1]})},
      {.what = "an ignored upload still counts toward the capacity",
       .settings = {"IGNORE_NAME FILES", "MAX_UPLOADS 5"},
       .files = board,
       .mode = "-M",
       .status = 1,
       .log = {built[0], built[1], "*Error - Upload Files.bbs exceeds 5 entries"}},
  };
  for (const Row& row : rows)
    expect_row(row);
}

TEST(Settings, MaxUploads) {
  struct Capacity {
    const char* line;  // nullptr: no MAX_UPLOADS line
    int capacity;
  } capacities[] = {
      {nullptr, 200},
      {"MAX_UPLOADS 3", 3},
      {"MAX_UPLOADS 1", 1},
      {"max_uploads 250 ", 250},
      {"MAX_UPLOADS 0250", 250},
      {"MAX_UPLOADS 10000", 10000},
      {"MAX_UPLOADS 10001", 200},
      {"MAX_UPLOADS 0", 200},
      {"MAX_UPLOADS -5", 200},
      {"MAX_UPLOADS +5", 200},
      {"MAX_UPLOADS 2 50", 200},
      {"MAX_UPLOADS 5X", 200},
      {"MAX_UPLOADS", 200},
      {"MAX_UPLOADS\t5", 200},
      {"MAX_UPLOADS 99999999999999999999", 200},
  };
  for (const Capacity& c : capacities) {
    const Lines settings = c.line ? Lines{c.line} : Lines{};
    const std::string what = c.line ? c.line : "no MAX_UPLOADS line";
    // Filled to the capacity, the last entry is still checked; one more refuses the list.
    const std::string last = "FILE" + std::to_string(c.capacity);
    const Files full = {{"upload/Files.bbs", uploads_of(c.capacity)},
                        {"dupes.idx", crlf({last + ".ARJ"})},
                        {"board.log", ""}};
    expect_row({.what = what.c_str(),
                .settings = settings,
                .files = full,
                .mode = "-C",
                .status = 0,
                .log = {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = " + last}});
    const Files over = {{"upload/Files.bbs", uploads_of(c.capacity + 1)},
                        {"dupes.idx", crlf({last + ".ARJ"})},
                        {"board.log", ""}};
    expect_row(
        {.what = what.c_str(),
         .settings = settings,
         .files = over,
         .mode = "-C",
         .status = 1,
         .log = {"*Error - Upload Files.bbs exceeds " + std::to_string(c.capacity) + " entries"}});
  }
}

// The Z-Node 3 board of the shared real data, with TCJ25.ZIP uploaded: its 216 uploads
// need MAX_UPLOADS, each of its listings lists its own FILES.PCB, and TCJ lists TCJ25 twice.
TEST(Settings, RealBoardWithAllThree) {
  const std::filesystem::path board =
      std::filesystem::path(TARNWICK_SOURCE_DIR).parent_path() / "shared" / "realdata" / "znode3";
  auto real = [&](const char* name) {
    std::ifstream in(board / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  if (real("UPLOADS/FILES.BBS").empty()) GTEST_SKIP() << "no real data at " << board;
  ScratchDir dir;
  for (const char* name :
       {"FILES.BBS", "LATEST/FILES.BBS", "TCJ/FILES.BBS", "Z3NEW/FILES.BBS", "Z3UTIL/FILES.BBS"})
    dir.write(name, real(name));
  dir.write("UPLOADS/FILES.BBS", real("UPLOADS/FILES.BBS") + "TCJ25.ZIP    issue 25\r\n");
  dir.write("board.log", "");
  const Lines config = {"FILE_AREA ",           "FILE_AREA LATEST\\",   "FILE_AREA TCJ\\",
                        "FILE_AREA Z3NEW\\",    "FILE_AREA Z3UTIL\\",   "UPLOAD_AREA UPLOADS\\",
                        "FILE_INDEX dupes.idx", "DUP_LOG tarnwick.log", "MAX_LOG board.log"};
  dir.write("TARNWICK.CFG", crlf(config));
  EXPECT_EQ(run_tarnwick(dir.root, {"-M"}).status, 1);
  EXPECT_NE(dir.read("TARNWICK.LOG").find("*Error - Upload Files.bbs exceeds 200 entries"),
            std::string::npos);
  std::remove(dir.path("TARNWICK.LOG").c_str());
  Lines with_settings = config;
  with_settings.insert(with_settings.end(),
                       {"MAX_UPLOADS 300", "IGNORE_NAME FILES.BBS", "SHOW_WHERE YES"});
  dir.write("TARNWICK.CFG", crlf(with_settings));
  EXPECT_EQ(run_tarnwick(dir.root, {"-C"}).status, 0);
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")),
            section({"Processed Upload Area UPLOADS\\Files.bbs", "Duplicate Upload = ZF11",
                     "  Listed as ZF11.LBR in LATEST\\Files.bbs", "Duplicate Upload = ZF11SRC",
                     "  Listed as ZF11SRC.LBR in LATEST\\Files.bbs", "Duplicate Upload = TCJ25",
                     "  Listed as TCJ25.MAG in TCJ\\Files.bbs", "Duplicate Upload = TCJ25",
                     "  Listed as TCJ25.WZ in TCJ\\Files.bbs", "Duplicate Upload = ZDE16",
                     "  Listed as ZDE16.LBR in Z3NEW\\Files.bbs"},
                    true));
}

}  // namespace
}  // namespace tarnwick
