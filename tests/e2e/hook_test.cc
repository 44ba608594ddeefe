// End to end: "tarnwick -F", the check of uploads as a board host hands them over, one
// argument each. Each row is a whole run over a small board in a scratch folder: its exit
// status, the activity log's new section, standard output, and which files stand where
// afterwards, all written out here.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::board_out;
using testing::board_section;
using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using Lines = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

// No UPLOAD_AREA line: a board that checks its uploads only as they arrive needs none.
const Lines kConfig = {"FILE_AREA games\\", "FILE_AREA utils\\", "FILE_INDEX dupes.idx",
                       "DUP_LOG tarnwick.log", "MAX_LOG board.log"};

// DOOM is listed in both areas, QUAKE in one; the index is the one -M builds from them.
const Files kBoard = {
    {"games/Files.bbs", crlf({"DOOM.ZIP  the game", "QUAKE.ZIP  another"})},
    {"utils/Files.bbs", crlf({"doom.arj  the game again", "ZIP.EXE  a packer"})},
    {"dupes.idx", crlf({"DOOM.ZIP", "QUAKE.ZIP", "doom.arj", "ZIP.EXE"})},
    {"board.log", crlf({"Ann uploaded DOOM.LZH yesterday", "Bob fetched quake.zip", "quiet"})},
};

const Lines kDoom = {"Duplicate Upload = DOOM", "Ann uploaded DOOM.LZH "};
const Lines kQuake = {"Duplicate Upload = QUAKE", "Bob fetched quake.zip"};

Lines then(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

Files with(Files files, const Files& more) {
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// The "Checking Upload " line of each argument.
Lines checking(const Lines& arguments) {
  Lines lines;
  for (const std::string& argument : arguments)
    lines.push_back("Checking Upload " + argument);
  return lines;
}

// A path on disk as the diagnostics show it, with the system's separators.
std::string shown(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
  return ".\\" + path;
#else
  return "./" + path;
#endif
}

// The system's words for a folder that is not there.
std::string missing_folder_words() {
#ifdef _WIN32
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_PATH_NOT_FOUND, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
    --n;
  return std::string(text, n);
#else
  return "No such file or directory";
#endif
}

enum class Ends { orderly, untrapped };

struct Row {
  const char* what;
  Lines settings;  // added to kConfig
  Files files;     // added to kBoard
  Lines arguments;
  int status;
  Lines log;  // the section's lines between its Begin and End lines
  Lines there = {};
  Lines gone = {};
  Ends ends = Ends::orderly;
  std::string untrapped = {};  // Ends::untrapped: the message of the report
  std::string error = {};      // when not empty: what standard error holds
};

void expect_row(const Row& row) {
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(then(kConfig, row.settings)));
  for (const auto& [name, bytes] : kBoard)
    dir.write(name, bytes);
  for (const auto& [name, bytes] : row.files) {
    if (name.back() == '/') {
      dir.make_dir(name);
    } else {
      dir.write(name, bytes);
    }
  }
  Lines arguments = {"-F"};
  arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
  const Ran ran = run_tarnwick(dir.root, arguments);
  EXPECT_EQ(ran.status, row.status) << row.what;
  const bool ended = row.ends == Ends::orderly;
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")), board_section(row.log, ended)) << row.what;
  std::string out = board_out(row.log, ended);
  if (!ended) out += "\r\n" + testing::report(row.untrapped, 5) + "\r\n";
  EXPECT_EQ(mask_stamps(ran.out), out) << row.what;
  if (!row.error.empty()) {
    EXPECT_EQ(ran.err, testing::on_standard_error(row.error)) << row.what;
  }
  for (const std::string& name : row.there)
    EXPECT_TRUE(fs::exists(dir.path(name))) << row.what << ": " << name;
  for (const std::string& name : row.gone)
    EXPECT_FALSE(fs::exists(dir.path(name))) << row.what << ": " << name;
}

TEST(Hook, Runs) {
  const Files uploads = {{"up/DOOM.LZH", "doom"}, {"up/NEW.ZIP", "new"}, {"up/QUAKE.ARJ", "q"}};
  const std::string kNoIndex = "*Index MISSING.IDX not found - Tarnwick terminated";
  const std::string no_index_error = "tarnwick: the index \"MISSING.IDX\" (" +
                                     shown("MISSING.IDX") +
                                     ") does not exist; run tarnwick -M first to build it\n";
  const Row rows[] = {
      {"a clean upload", {}, uploads, {"up/NEW.ZIP"}, 0, checking({"up/NEW.ZIP"}), {"up/NEW.ZIP"}},
      {"a duplicate, listed in two areas, in the case the host gives",
       {},
       uploads,
       {"up/DOOM.LZH"},
       3,
       then(checking({"up/DOOM.LZH"}), then(kDoom, kDoom))},
      {"several names: reported in the order of the index, each argument checked",
       {},
       uploads,
       {"up/QUAKE.ARJ", "up/NEW.ZIP", "up/DOOM.LZH"},
       3,
       then(checking({"up/QUAKE.ARJ", "up/NEW.ZIP", "up/DOOM.LZH"}),
            then(kDoom, then(kQuake, kDoom)))},
      {"a name with spaces is one argument",
       {},
       {{"up/my quake.zip", "q"}},
       {"up/my quake.zip"},
       0,
       checking({"up/my quake.zip"})},
      {"a DOS path and a drive's own folder: the name after the last separator or the colon",
       {},
       {},
       {"C:\\BBS\\UPLOAD\\quake.zip", "c:Doom.Zoo", "D:\\", "C:"},
       3,
       then(checking({"C:\\BBS\\UPLOAD\\quake.zip", "c:Doom.Zoo", "D:\\", "C:"}),
            {"Duplicate Upload = Doom", kDoom[1], "Duplicate Upload = quake", kQuake[1],
             "Duplicate Upload = Doom", kDoom[1]})},
      {"an empty name, a folder's and a dot name are never reported",
       {},
       {},
       {"", "up/", ".ZIP"},
       0,
       checking({"", "up/", ".ZIP"})},
      {"the long names' rules: several dots, and a .tar before the last (doom.zip is no DOOM)",
       {},
       {},
       {"up/zip.exe.old", "up/DOOM.TAR.GZ", "up/doom.zip.1"},
       3,
       then(checking({"up/zip.exe.old", "up/DOOM.TAR.GZ", "up/doom.zip.1"}), then(kDoom, kDoom))},
      {"SHOW_WHERE names the area; IGNORE_NAME silences a name",
       {"SHOW_WHERE YES", "IGNORE_NAME quake.txt"},
       uploads,
       {"up/QUAKE.ARJ", "up/DOOM.LZH"},
       3,
       then(checking({"up/QUAKE.ARJ", "up/DOOM.LZH"}),
            {kDoom[0], "  Listed as DOOM.ZIP in GAMES\\Files.bbs", kDoom[1], kDoom[0],
             "  Listed as doom.arj in UTILS\\Files.bbs", kDoom[1]})},
      {"no index: the run fails",
       {"FILE_INDEX missing.idx"},
       uploads,
       {"up/DOOM.LZH"},
       1,
       then(checking({"up/DOOM.LZH"}), {kNoIndex}),
       {"up/DOOM.LZH"},
       {},
       Ends::orderly,
       {},
       no_index_error},
      {"no index with HOOK_FAILURE ACCEPT: the same lines and diagnostic, and the upload passes",
       {"FILE_INDEX missing.idx", "HOOK_FAILURE accept"},
       uploads,
       {"up/DOOM.LZH"},
       0,
       then(checking({"up/DOOM.LZH"}), {kNoIndex}),
       {"up/DOOM.LZH"},
       {},
       Ends::orderly,
       {},
       no_index_error},
      {"any other HOOK_FAILURE value fails as without it",
       {"FILE_INDEX missing.idx", "HOOK_FAILURE ACCEPTED"},
       uploads,
       {"up/DOOM.LZH"},
       1,
       then(checking({"up/DOOM.LZH"}), {kNoIndex})},
      {"more names than MAX_UPLOADS: the capacity line under the trap",
       {"MAX_UPLOADS 2"},
       uploads,
       {"up/DOOM.LZH", "up/NEW.ZIP", "up/QUAKE.ARJ"},
       1,
       then(checking({"up/DOOM.LZH", "up/NEW.ZIP"}),
            {"*Error - Upload Files.bbs exceeds 2 entries"}),
       {},
       {},
       Ends::orderly,
       {},
       "tarnwick: the command line names 3 uploads; at most 2\n"},
      {"as many names as MAX_UPLOADS are checked",
       {"MAX_UPLOADS 2"},
       uploads,
       {"up/NEW.ZIP", "up/QUAKE.ARJ"},
       3,
       then(checking({"up/NEW.ZIP", "up/QUAKE.ARJ"}), kQuake)},
      {"over capacity with HOOK_FAILURE ACCEPT",
       {"MAX_UPLOADS 1", "HOOK_FAILURE ACCEPT"},
       uploads,
       {"up/NEW.ZIP", "up/QUAKE.ARJ"},
       0,
       then(checking({"up/NEW.ZIP"}), {"*Error - Upload Files.bbs exceeds 1 entries"})},
      {"a failure of the scan, untrapped, with HOOK_FAILURE ACCEPT",
       {"HOOK_FAILURE ACCEPT"},
       {{"dupes.idx", std::string(40000, 'x') + "\r\n"}},
       {"up/DOOM.LZH"},
       0,
       checking({"up/DOOM.LZH"}),
       {},
       {},
       Ends::untrapped,
       "Illegal function call"},
  };
  for (const Row& row : rows)
    expect_row(row);
}

TEST(Hook, Quarantine) {
  const Files uploads = {{"up/DOOM.LZH", "doom"}, {"up/NEW.ZIP", "new"}, {"up/QUAKE.ARJ", "q"},
                         {"up/DOOM.D/", ""},      {"quar/", ""},         {"up/quake.zip", "q2"}};
  // Three uploads named DOOM and one doom, for each index line of DOOM.
  const Lines four_dooms = {
      kDoom[0], kDoom[1], kDoom[0], kDoom[1], kDoom[0], kDoom[1], "Duplicate Upload = doom",
      kDoom[1]};
  const Row rows[] = {
      {"a reported upload is moved, a clean one stays",
       {"QUARANTINE quar"},
       uploads,
       {"up/DOOM.LZH", "up/NEW.ZIP"},
       3,
       then(checking({"up/DOOM.LZH", "up/NEW.ZIP"}),
            then(then(kDoom, kDoom), {"Moved up/DOOM.LZH to QUAR\\DOOM.LZH"})),
       {"quar/DOOM.LZH", "up/NEW.ZIP"},
       {"up/DOOM.LZH"}},
      {"moves follow the arguments' order, after the scan; the name kept as the argument "
       "spells it, the path found in any case",
       {"QUARANTINE quar\\"},
       uploads,
       {"UP/quake.ARJ", "up/doom.lzh"},
       3,
       then(checking({"UP/quake.ARJ", "up/doom.lzh"}),
            {"Duplicate Upload = doom", kDoom[1], "Duplicate Upload = quake", kQuake[1],
             "Duplicate Upload = doom", kDoom[1], "Moved UP/quake.ARJ to QUAR\\quake.ARJ",
             "Moved up/doom.lzh to QUAR\\doom.lzh"}),
       {"quar/quake.ARJ", "quar/doom.lzh"},
       {"up/QUAKE.ARJ", "up/DOOM.LZH"}},
      {"a taken name, in another case, and its first suffix: the next suffix",
       {"QUARANTINE quar/"},
       with(uploads, {{"quar/doom.lzh", "old"}, {"quar/DOOM.LZH.1/", ""}}),
       {"up/DOOM.LZH"},
       3,
       then(checking({"up/DOOM.LZH"}),
            then(then(kDoom, kDoom), {"Moved up/DOOM.LZH to QUAR/DOOM.LZH.2"})),
       {"quar/doom.lzh", "quar/DOOM.LZH.2"},
       {"up/DOOM.LZH"}},
      {"a folder, a missing file and a file moved by an earlier argument are passed over",
       {"QUARANTINE quar"},
       uploads,
       {"up/DOOM.D", "up/DOOM.ZIP", "up/DOOM.LZH", "up/doom.lzh"},
       3,
       then(checking({"up/DOOM.D", "up/DOOM.ZIP", "up/DOOM.LZH", "up/doom.lzh"}),
            then(then(four_dooms, four_dooms), {"Moved up/DOOM.LZH to QUAR\\DOOM.LZH"})),
       {"up/DOOM.D", "quar/DOOM.LZH"},
       {"up/DOOM.LZH"}},
      {"QUARANTINE with an empty value is off",
       {"QUARANTINE "},
       uploads,
       {"up/DOOM.LZH"},
       3,
       then(checking({"up/DOOM.LZH"}), then(kDoom, kDoom)),
       {"up/DOOM.LZH"}},
      {"a missing quarantine folder: the run fails as in the scan, naming both files",
       {"QUARANTINE nowhere"},
       uploads,
       {"up/DOOM.LZH"},
       1,
       then(checking({"up/DOOM.LZH"}), then(kDoom, kDoom)),
       {"up/DOOM.LZH"},
       {},
       Ends::untrapped,
       "Path not found",
       "tarnwick: cannot move the upload \"up/DOOM.LZH\" (" + shown("up/DOOM.LZH") +
           ") to \"NOWHERE\\DOOM.LZH\" (" + shown("NOWHERE/DOOM.LZH") +
           "): " + missing_folder_words() + " [76 Path not found]\n"},
      {"the same with HOOK_FAILURE ACCEPT",
       {"QUARANTINE nowhere", "HOOK_FAILURE ACCEPT"},
       uploads,
       {"up/DOOM.LZH"},
       0,
       then(checking({"up/DOOM.LZH"}), then(kDoom, kDoom)),
       {"up/DOOM.LZH"},
       {},
       Ends::untrapped,
       "Path not found"},
  };
  for (const Row& row : rows)
    expect_row(row);
}

// A command line selects "-F" only as two arguments or more, the first of them "-F" in
// either case; any other shows the usage screen and touches nothing.
TEST(Hook, CommandLine) {
  struct Case {
    Lines arguments;
    int status;
  } cases[] = {
      {{"-F"}, 2},
      {{"-F up/DOOM.LZH"}, 2},
      {{" -F", "up/DOOM.LZH"}, 2},
      {{"-FF", "up/DOOM.LZH"}, 2},
      {{"-f", "up/DOOM.LZH"}, 3},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("TARNWICK.CFG", crlf(kConfig));
    for (const auto& [name, bytes] : kBoard)
      dir.write(name, bytes);
    dir.write("up/DOOM.LZH", "doom");
    const Ran ran = run_tarnwick(dir.root, c.arguments);
    EXPECT_EQ(ran.status, c.status) << c.arguments[0];
    if (c.status == 2) {
      EXPECT_EQ(ran.out, testing::stream_banner() + testing::stream_usage()) << c.arguments[0];
      EXPECT_FALSE(dir.exists("TARNWICK.LOG")) << c.arguments[0];
    }
  }
}

// HOOK_FAILURE ACCEPT speaks for a run only once the whole configuration is read: not when
// there is none, nor when reading it fails; but a log that cannot be opened is a failure
// after it.
TEST(Hook, AcceptOnlyOnceTheConfigurationIsRead) {
  struct Case {
    const char* what;
    std::string config;  // empty: no TARNWICK.CFG
    int status;
  } cases[] = {
      {"no configuration", "", 1},
      {"a 101st FILE_AREA line",
       crlf({"HOOK_FAILURE ACCEPT"}) +
           [] {
             std::string lines;
             for (int i = 0; i <= 100; ++i)
               lines += "FILE_AREA games\\\r\n";
             return lines;
           }() +
           crlf({"DUP_LOG tarnwick.log"}),
       1},
      {"an activity log in a missing folder", crlf({"HOOK_FAILURE ACCEPT", "DUP_LOG nope\\x.log"}),
       0},
      {"no DUP_LOG line", crlf({"HOOK_FAILURE ACCEPT", "FILE_INDEX dupes.idx"}), 0},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (!c.config.empty()) dir.write("TARNWICK.CFG", c.config);
    EXPECT_EQ(run_tarnwick(dir.root, {"-F", "DOOM.LZH"}).status, c.status) << c.what;
  }
}

// A board that checks its uploads only as they arrive: -M builds the index and ends;
// -C has nothing to check and fails as it does without an upload listing.
TEST(Hook, BoardWithoutAnUploadArea) {
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(kConfig));
  dir.write("games/Files.bbs", crlf({"DOOM.ZIP  the game"}));
  dir.write("board.log", "");
  const Lines built = {"Building Index - Used GAMES\\Files.bbs",
                       "*Can't find UTILS\\Files.bbs Continuing.."};
  Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")), board_section(built));
  EXPECT_EQ(mask_stamps(ran.out), board_out(built));
  EXPECT_EQ(dir.read("DUPES.IDX"), crlf({"DOOM.ZIP"}));
  fs::remove(dir.path("TARNWICK.LOG"));
  ran = run_tarnwick(dir.root, {"-C"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")),
            board_section({"*Upload Files.bbs not found - Tarnwick terminated"}));
}

// The quarantine on another file system than the upload's: the upload is copied there and
// then removed.
TEST(Hook, QuarantineOnAnotherFileSystem) {
  std::string why;
  const std::string other = testing::other_file_system(why);
  if (other.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ScratchDir quarantine(other);
  dir.write("TARNWICK.CFG", crlf(then(kConfig, {"QUARANTINE " + quarantine.root})));
  for (const auto& [name, bytes] : kBoard)
    dir.write(name, bytes);
  const std::string upload = std::string(200000, 'd') + "\r\n";
  dir.write("up/DOOM.LZH", upload);
  const Ran ran = run_tarnwick(dir.root, {"-F", "up/DOOM.LZH"});
  EXPECT_EQ(ran.status, 3);
  std::string folder = quarantine.root + "\\";
  for (char& c : folder)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")),
            board_section(
                then(checking({"up/DOOM.LZH"}),
                     then(then(kDoom, kDoom), {"Moved up/DOOM.LZH to " + folder + "DOOM.LZH"}))));
  EXPECT_FALSE(dir.exists("up/DOOM.LZH"));
  EXPECT_EQ(quarantine.read("DOOM.LZH"), upload);
}

// A name reaches the program with its spaces and its letters beyond ASCII, as the bytes
// names are made of: UTF-8 on Linux, code page 437 on Windows (the OEM code page, which
// the Windows build takes its arguments into).
TEST(Hook, NamesKeepTheirBytes) {
#ifdef _WIN32
  if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page here is " << GetOEMCP();
  const std::string e_acute = "\x82";
#else
  const std::string e_acute = "\xc3\xa9";
#endif
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(then(kConfig, {"QUARANTINE quar"})));
  for (const auto& [name, bytes] : kBoard)
    dir.write(name, bytes);
  dir.write("dupes.idx", crlf({"CAF" + e_acute + " DOOM.ZIP"}));
  dir.make_dir("quar");
  const fs::path root(dir.root);
  fs::create_directories(root / "up");
  { std::ofstream(root / fs::path(u8"up/caf\u00e9 doom.lzh")) << "x"; }
  const std::string upload = "up/caf" + e_acute + " doom.lzh";
  // The test's own command line is UTF-8, widened as such on Windows.
  const Ran ran = run_tarnwick(dir.root, {"-F", "up/caf\xc3\xa9 doom.lzh"});
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(
      mask_stamps(dir.read("TARNWICK.LOG")),
      board_section({"Checking Upload " + upload, "Duplicate Upload = caf" + e_acute + " doom",
                     "Moved " + upload + " to QUAR\\caf" + e_acute + " doom.lzh"}));
  EXPECT_TRUE(fs::exists(root / fs::path(u8"quar/caf\u00e9 doom.lzh")));
}

}  // namespace
}  // namespace tarnwick
