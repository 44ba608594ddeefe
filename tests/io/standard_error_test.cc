// How a diagnostic shows a path on disk.
#include "io/standard_error.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick {
namespace {

struct ShownCase {
  std::string_view path;
  std::string_view posix;
  std::string_view windows;
};

TEST(ShownPath, RelativePathsReadAsTakenFromTheCurrentFolderOnce) {
  const ShownCase cases[] = {
      {"", "", ""},
      {"DUPES.IDX", "./DUPES.IDX", ".\\DUPES.IDX"},
      {"logs/board.log", "./logs/board.log", ".\\logs/board.log"},
      {"LOGS\\BOARD.LOG", ".\\LOGS\\BOARD.LOG", ".\\LOGS\\BOARD.LOG"},
      {"./logs/board.log", "./logs/board.log", "./logs/board.log"},
      {".\\LOGS", ".\\LOGS", ".\\LOGS"},
      {"../board.log", "../board.log", "../board.log"},
      {"..\\BOARD.LOG", "..\\BOARD.LOG", "..\\BOARD.LOG"},
      {"/srv/bbs/board.log", "/srv/bbs/board.log", "/srv/bbs/board.log"},
      {"C:\\BBS\\BOARD.LOG", "C:\\BBS\\BOARD.LOG", "C:\\BBS\\BOARD.LOG"},
      {".hidden", "./.hidden", ".\\.hidden"},
  };
  for (const ShownCase& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(shown_path(c.path), c.windows) << c.path;
#else
    EXPECT_EQ(shown_path(c.path), c.posix) << c.path;
#endif
  }
}

}  // namespace
}  // namespace tarnwick
