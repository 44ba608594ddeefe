// End to end: the roots a board's paths begin with. A drive or a network share that is not
// there is named as such, a \\?\ area is read as any other, and a path on disk is shown
// beside its name only when it says more than the name.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// A drive the configuration names and the machine does not have. With no DRIVE_MAP line,
// a POSIX system has none at all.
std::string missing_drive() {
#ifdef _WIN32
  const DWORD used = GetLogicalDrives();
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    if ((used & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":";
  }
  return {};
#else
  return "C:";
#endif
}

// The small board, its configuration with each of `lines` in place of the line of its key
// (a FILE_AREA line is one area more).
struct Board {
  ScratchDir dir;
  explicit Board(const Lines& lines) {
    Lines config = {"FILE_AREA games\\", "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                    "DUP_LOG tarnwick.log", "MAX_LOG board.log"};
    for (const std::string& line : lines) {
      const std::string key = line.substr(0, line.find(' '));
      const auto at = std::find_if(config.begin(), config.end(), [&](const std::string& c) {
        return c.rfind(key + " ", 0) == 0;
      });
      if (at != config.end() && key != "FILE_AREA") {
        *at = line;
      } else {
        config.push_back(line);
      }
    }
    dir.write("TARNWICK.CFG", crlf(config));
    dir.write("games/Files.bbs", crlf({"FOO.ZIP  a game"}));
    dir.write("upload/Files.bbs", crlf({"FOO.ARJ  the same game"}));
    dir.write("dupes.idx", crlf({"FOO.ZIP"}));
    dir.write("board.log", crlf({"caller sent FOO.ARJ today"}));
  }
};

TEST(Paths, MissingDriveIsNamedAsSuch) {
  const std::string drive = missing_drive();
  ASSERT_FALSE(drive.empty());
  Board board({"UPLOAD_AREA " + drive + "\\BBS\\UPLOAD\\"});
  const Ran ran = run_tarnwick(board.dir.root, {"-C"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "tarnwick: the upload listing \"" + drive +
                         "\\BBS\\UPLOAD\\Files.bbs\" does not exist: there is no drive " + drive +
                         ", and no DRIVE_MAP line maps it" + kLineEnd);
}

#ifdef _WIN32
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return text;
}

// `path` as a configuration line holds it: upper-cased, in backslashes.
std::string configured(const std::string& path) {
  std::string name = upper(path);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

using testing::system_words;

// No network name is reachable under wine; on Windows, no server has this name.
constexpr const char* kNoServer = "\\\\TARNWICK-NO-SERVER\\BBS";

TEST(Paths, ShareThatCannotBeReachedIsNamedAsSuch) {
  {
    Board board({std::string("UPLOAD_AREA ") + kNoServer + "\\UPLOAD\\"});
    const Ran ran = run_tarnwick(board.dir.root, {"-C"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, std::string("tarnwick: the upload listing \"") + kNoServer +
                           "\\UPLOAD\\Files.bbs\" does not exist: the network share " + kNoServer +
                           " cannot be reached\r\n");
  }
  {
    Board board({std::string("FILE_AREA ") + kNoServer + "\\FILES\\NOSUCH\\"});
    const Ran ran = run_tarnwick(board.dir.root, {"-M"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, std::string("tarnwick: warning: area ") + kNoServer +
                           "\\FILES\\NOSUCH\\ is left out of the index: its listing \"" +
                           kNoServer +
                           "\\FILES\\NOSUCH\\Files.bbs\" does not exist: the network "
                           "share " +
                           kNoServer + " cannot be reached\r\n");
  }
}

// A \\?\ area that is there is read; one whose folder is missing is told by that folder.
TEST(Paths, VerbatimAreasAreReadAndTheirMissingFoldersNamed) {
  ScratchDir where;
  const std::string verbatim = "\\\\?\\" + configured(where.root);
  Board board({"FILE_AREA " + verbatim + "\\GAMES\\", "FILE_AREA " + verbatim + "\\NOSUCH2\\"});
  where.write("games/Files.bbs", crlf({"VERBATIM.ZIP  listed under \\\\?\\"}));
  const Ran ran = run_tarnwick(board.dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "tarnwick: warning: area " + verbatim +
                         "\\NOSUCH2\\ is left out of the index: its listing \"" + verbatim +
                         "\\NOSUCH2\\Files.bbs\" does not exist: there is no folder " + verbatim +
                         "\\NOSUCH2\r\n");
  EXPECT_EQ(board.dir.read("DUPES.IDX"), crlf({"FOO.ZIP", "VERBATIM.ZIP"}));
}

// The path on disk is the name as configured in the other separator: it says no more, and
// is not shown. A missing drive before a folder is the reason of its own failure.
TEST(Paths, PathOnDiskIsShownOnlyWhenItSaysMore) {
  ScratchDir where;
  std::string slashed = upper(where.root);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  {
    Board board({"FILE_INDEX " + slashed + "/NOPE/DUPES.IDX"});
    const Ran ran = run_tarnwick(board.dir.root, {"-M"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "tarnwick: cannot open the index \"" + slashed +
                           "/NOPE/DUPES.IDX\" for writing: " + system_words(ERROR_PATH_NOT_FOUND) +
                           " [76 Path not found]\r\n");
  }
  {
    const std::string drive = missing_drive();
    Board board({"DUP_LOG " + drive + "\\LOGS\\ACT.LOG"});
    const Ran ran = run_tarnwick(board.dir.root, {"-C"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "tarnwick: cannot open the activity log \"" + drive +
                           "\\LOGS\\ACT.LOG\" for appending: there is no drive " + drive +
                           ", and no DRIVE_MAP line maps it [76 Path not found]\r\n");
  }
}
#endif

}  // namespace
}  // namespace tarnwick
