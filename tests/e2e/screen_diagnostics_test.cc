// Standard error on the screen's own terminal: the built tarnwick runs in a detached tmux
// pane, once with standard error on the pane and once with it thrown away. The screen
// must be the same in both, and the lines of standard error must come below it, after its
// last frame, never over it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/shell_util.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::ScratchDir;

using testing::eventually;
using testing::have_tmux;
using testing::output_of;
using testing::shell_quoted;

// One tmux server of its own, in `dir`, running tarnwick with `switch_` in an 80x25 pane;
// with `error_on_pane` false, standard error goes to /dev/null.
struct Pane {
  const ScratchDir& dir;
  std::string name;

  Pane(const ScratchDir& d, std::string n, bool error_on_pane, const std::string& switch_ = "-M")
      : dir(d), name(std::move(n)) {
    dir.write(name + ".conf", "set -g status off\n");
    const std::string script =
        "cd " + shell_quoted(dir.root) + "; " + shell_quoted(TARNWICK_BINARY) + " " + switch_ +
        (error_on_pane ? "" : " 2>/dev/null") + "; echo $? > " + name + ".status; exec sleep 600";
    tmux("new-session -d -s t -x 80 -y 25 " + shell_quoted("sh -c " + shell_quoted(script)));
  }
  ~Pane() { tmux("kill-server 2>/dev/null"); }

  std::string tmux(const std::string& args) const {
    return output_of("LC_ALL=C.UTF-8 tmux -u -S " + shell_quoted(dir.path(name + ".sock")) +
                     " -f " + shell_quoted(dir.path(name + ".conf")) + " " + args);
  }
  bool ended() const {
    return eventually([&] { return dir.exists(name + ".status"); });
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> lines = testing::comparable_rows(tmux("capture-pane -p -t t"));
    lines.resize(25);
    return lines;
  }
  int cursor_row() const { return std::atoi(tmux("display -p -t t '#{cursor_y}'").c_str()) + 1; }
};

TEST(ScreenWithStandardError, LinesComeBelowTheLastFrame) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  // Two areas whose listings are missing bring two warnings; the run itself goes well.
  dir.write("TARNWICK.CFG", crlf({"FILE_AREA games\\", "FILE_AREA gone\\", "FILE_AREA empty\\",
                                  "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                                  "DUP_LOG tarnwick.log", "MAX_LOG board.log"}));
  dir.write("games/Files.bbs", crlf({"FOO.ZIP  a game"}));
  dir.write("empty/README", "x");
  dir.write("upload/Files.bbs", crlf({"FOO.ARJ  the same game"}));
  dir.write("board.log", crlf({"caller sent FOO.ARJ today"}));

  std::vector<std::string> quiet_rows;
  int quiet_cursor = 0;
  {
    Pane quiet(dir, "quiet", false);
    ASSERT_TRUE(quiet.ended());
    eventually([&] { return quiet.rows()[0].find("Tarnwick") != std::string::npos; });
    quiet_rows = quiet.rows();
    quiet_cursor = quiet.cursor_row();
  }
  ASSERT_EQ(dir.read("quiet.status"), "0\n");
  ASSERT_NE(quiet_rows[static_cast<std::size_t>(quiet_cursor - 2)].find("End TARNWICK.LOG"),
            std::string::npos)
      << "the screen's last line is right above the cursor";

  const std::vector<std::string> said = {
      "tarnwick: warning: area GONE\\ is left out of the index: its listing \"GONE\\Files.bbs\" "
      "does not exist: there is no folder ./GONE",
      "tarnwick: warning: area EMPTY\\ is left out of the index: its listing "
      "\"EMPTY\\Files.bbs\" (./empty/Files.bbs) does not exist"};
  Pane loud(dir, "loud", true);
  ASSERT_TRUE(loud.ended());
  std::vector<std::string> rows;
  std::string below;
  eventually([&] {
    rows = loud.rows();
    below.clear();
    for (std::size_t r = static_cast<std::size_t>(quiet_cursor); r < rows.size(); ++r)
      below += rows[r];
    return below == said[0] + said[1];
  });
  EXPECT_EQ(dir.read("loud.status"), "0\n");
  // Every row of the screen up to the cursor's is as it was without standard error...
  for (int r = 0; r < quiet_cursor; ++r)
    EXPECT_EQ(rows[static_cast<std::size_t>(r)], quiet_rows[static_cast<std::size_t>(r)])
        << "row " << r + 1;
  // ...and the lines follow on the rows below, each wrapped at the pane's 80 columns.
  EXPECT_EQ(below, said[0] + said[1]);
}

// A run that ends with the key prompt tells its reason first, below the screen, while the
// prompt waits: the sysop at the keyboard reads why before the key ends the run.
TEST(ScreenWithStandardError, ReasonComesBeforeTheKeyPrompt) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  testing::write_prompt_board(dir);
  Pane pane(dir, "prompt", true, "-C");
  std::vector<std::string> want = {
      "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
      "                  Copyright (C) 2026 the Tarnwick developers",
      "                          Free to use, copy and share",
      "",
      // The report's line and the diagnostic, each wrapped at the pane's 80 columns.
      "Bad file name or number in line No line number in module TARNWICK at address 1F3",
      "A:0020",
      "",
      "tarnwick: cannot open the activity log for appending: TARNWICK.CFG has no DUP_LO",
      "G line [52 Bad file name or number]",
      "",
      std::string(testing::kKeyPrompt),
  };
  want.resize(25);
  std::vector<std::string> rows;
  eventually([&] { return (rows = pane.rows()) == want; });
  EXPECT_EQ(rows, want);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(dir.exists("prompt.status")) << "the prompt did not wait";

  pane.tmux("send-keys -t t -l k");
  ASSERT_TRUE(pane.ended());
  EXPECT_EQ(dir.read("prompt.status"), "1\n");
  EXPECT_EQ(pane.rows(), want) << "something was drawn after the key";
}

}  // namespace
}  // namespace tarnwick
