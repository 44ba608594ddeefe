// The screen on a real terminal: the built tarnwick runs in a detached tmux session, and
// the pane is compared row by row with the console model of the same run, made in this
// process, or, for the fixed screens, with their rows written out here. Stamps are masked
// on both sides, since the two runs read different clocks.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/run.h"
#include "e2e/shell_util.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::ScratchDir;

using testing::comparable_rows;
using testing::eventually;
using testing::have_tmux;
using testing::kKeyPrompt;
using testing::model_rows;
using testing::model_run;
using testing::output_of;
using testing::shell_quoted;
using testing::write_prompt_board;
using testing::write_screen_board;

// The pane shows what the shell script `run.sh` runs: it waits for a file "go", notes the
// terminal's mode, runs tarnwick (which writes its process id to "pid", and its standard
// error to "stderr", so that the pane holds the screen alone), notes the mode again, shows
// the file "shell_says" as the shell's next output would come, notes the exit status in
// "status", and then keeps the pane open.
constexpr std::string_view kRunScript = R"(trap : INT
while [ ! -e go ]; do sleep 0.02; done
stty -a > mode_before_long
stty -g > mode_before
sh -c 'echo $$ > pid; exec "$@" 2> stderr' sh "$@"
code=$?
stty -g > mode_after
[ ! -e shell_says ] || cat shell_says
echo $code > status.new && mv status.new status
exec sleep 600
)";

// One tmux server of its own, with one pane.
struct Pane {
  const ScratchDir& dir;
  int rows, columns;

  Pane(const ScratchDir& d, int r, int c) : dir(d), rows(r), columns(c) {
    dir.write("tmux.conf", "set -g status off\n");
    dir.write("run.sh", kRunScript);
  }
  ~Pane() { tmux("kill-server 2>/dev/null"); }

  std::string tmux(const std::string& args) const {
    return output_of("LC_ALL=C.UTF-8 tmux -u -S " + shell_quoted(dir.path("tmux.sock")) + " -f " +
                     shell_quoted(dir.path("tmux.conf")) + " " + args);
  }

  // Starts tarnwick with `arguments`; it runs once `go` is called.
  void start(const std::vector<std::string>& arguments) const {
    std::string command =
        "sh " + shell_quoted(dir.path("run.sh")) + " " + shell_quoted(TARNWICK_BINARY);
    for (const std::string& a : arguments)
      command += " " + shell_quoted(a);
    tmux("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " -c " + shell_quoted(dir.root) + " " + shell_quoted(command));
  }
  void go() const { dir.write("go", ""); }
  void run(const std::vector<std::string>& arguments) const {
    start(arguments);
    go();
  }

  bool ended() const { return dir.exists("status"); }
  bool wait_for_end() const {
    return eventually([&] { return ended(); });
  }
  int status() const { return std::atoi(dir.read("status").c_str()); }

  std::string display(const std::string& format) const {
    std::string out = tmux("display -p -t t " + shell_quoted(format));
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // The rows of the pane, as compared.
  std::vector<std::string> capture(bool with_attributes = false) const {
    std::vector<std::string> lines = comparable_rows(
        tmux(std::string("capture-pane -p ") + (with_attributes ? "-e " : "") + "-t t"));
    lines.resize(static_cast<std::size_t>(rows));
    return lines;
  }

  // Every line the pane was given, those scrolled out of sight too, each joined again
  // where the pane wrapped it; the empty rows below the last are left out.
  std::vector<std::string> history() const {
    std::vector<std::string> lines = comparable_rows(tmux("capture-pane -p -J -S - -t t"));
    while (!lines.empty() && lines.back().empty())
      lines.pop_back();
    return lines;
  }

  bool shows(std::string_view text) const {
    for (const std::string& line : capture())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  void keys(const std::string& keys) const { tmux("send-keys -t t " + keys); }
};

// The pane comes to show exactly `want`, with the terminal's cursor at `row`, `column`.
void expect_pane_rows(const Pane& pane, const std::vector<std::string>& want, int row, int column) {
  std::vector<std::string> got;
  eventually([&] { return (got = pane.capture()) == want; });
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t r = 0; r < want.size(); ++r)
    EXPECT_EQ(got[r], want[r]) << "row " << r + 1;
  EXPECT_EQ(pane.display("#{cursor_x},#{cursor_y}"),
            std::to_string(column - 1) + "," + std::to_string(row - 1));
}

// The pane comes to show exactly the model, with the terminal's cursor where the model's
// visible cursor is.
void expect_pane_shows(const Pane& pane, const Console& model) {
  expect_pane_rows(pane, model_rows(model, pane.rows, pane.columns), std::min(model.row, pane.rows),
                   std::min({model.column, kScreenColumns, pane.columns}));
}

// The banner and the logging header, as a check run leaves rows 1 to 7.
const std::vector<std::string> kHeaderRows = {
    "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
    "                  Copyright (C) 2026 the Tarnwick developers",
    "                          Free to use, copy and share",
    "",
    "",
    "Program logging now on:",
    "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
};

void expect_mode_restored(const ScratchDir& dir) {
  EXPECT_NE(dir.read("mode_before_long").find(" echo "), std::string::npos)
      << "the pane's terminal did not start with echo on";
  EXPECT_EQ(dir.read("mode_after"), dir.read("mode_before"));
}

bool process_gone(const ScratchDir& dir) {
  const int pid = std::atoi(dir.read("pid").c_str());
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDir dir;
};

TEST_F(Screen, UsageScreen) {
  Pane pane(dir, 25, 80);
  pane.run({"-x"});
  ASSERT_TRUE(pane.wait_for_end());
  EXPECT_EQ(pane.status(), kExitUsage);
  const std::vector<std::string> rows = {
      "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
      "                  Copyright (C) 2026 the Tarnwick developers",
      "                          Free to use, copy and share",
      "",
      "",
      "",
      "           Command Line Switches:",
      "           ┌──────────────────────────────────────────────────────────┐",
      "           │  -M    Make a new Index and check for duplicate uploads. │",
      "           │  -C    Check for duplicate uploads.                      │",
      "           └──────────────────────────────────────────────────────────┘",
      "",
      "            Note:  This Tarnwick program  requires  a text file named",
      "                   Tarnwick.Cfg to supply mandatory parameters.  This",
      "                   file  must  reside in the  current  directory when",
      "                   you  run the program  (Tarnwick).  See  the sample",
      "                   Tarnwick.Cfg file supplied which contains comments",
      "                   to help you configure the file to your system.",
      "",
      "",
      "",
      "",
      "",
      "",
      "",
  };
  expect_pane_rows(pane, rows, 19, 1);
}

TEST_F(Screen, CheckRunScrollingTheRegionManyTimes) {
  write_screen_board(dir, 3000);
  Pane pane(dir, 25, 80);
  pane.run({"-C"});
  ASSERT_TRUE(pane.wait_for_end());
  EXPECT_EQ(pane.status(), kExitDone);
  expect_pane_shows(pane, model_run(dir, {"-C"}));
  const std::vector<std::string> got = pane.capture();
  for (std::size_t r = 0; r < kHeaderRows.size(); ++r)
    EXPECT_EQ(got[r], kHeaderRows[r]) << "row " << r + 1;
}

// On a terminal smaller than the screen the run writes the stream instead, which scrolls:
// the End line stays in sight, above what the shell writes next. At 80x25 and beyond, the
// screen is drawn, and the shell's line is not asked for: it would come on the screen.
TEST_F(Screen, TerminalSmallerThanTheScreenGetsTheStream) {
  const std::vector<std::string> stream = {
      "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
      "                  Copyright (C) 2026 the Tarnwick developers",
      "                          Free to use, copy and share",
      "Program logging now on:",
      "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
      "<stamp>Begin TARNWICK.LOG",
      "<stamp>Processed Upload Area UPLOAD\\Files.bbs",
      "<stamp>Duplicate Upload = FOO",
      "<stamp>",
      "00000 fetched over the telnet node by the sysop himself: FOO.ZIP",
      "<stamp>Duplicate Upload = BAR",
      "<stamp>00001 fetched by a caller: BAR.ARJ",
      "<stamp>End TARNWICK.LOG",
      "$ the shell's next line",
  };
  const struct {
    int rows, columns;
    bool screen;
  } cases[] = {{20, 70, false}, {24, 80, false}, {25, 79, false}, {25, 80, true}, {30, 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows);
    ScratchDir own;
    write_screen_board(own, 2);
    if (!c.screen) own.write("shell_says", "$ the shell's next line\n");
    Pane pane(own, c.rows, c.columns);
    pane.run({"-C"});
    ASSERT_TRUE(pane.wait_for_end());
    EXPECT_EQ(pane.status(), kExitDone);
    if (c.screen) {
      expect_pane_shows(pane, model_run(own, {"-C"}));
    } else {
      std::vector<std::string> got;
      eventually([&] { return (got = pane.history()) == stream; });
      EXPECT_EQ(got, stream);
    }
  }
}

// The stream on a small terminal still ends a failed run with the key prompt, which waits.
TEST_F(Screen, KeyPromptWaitsOnASmallTerminal) {
  write_prompt_board(dir);
  Pane pane(dir, 20, 70);
  pane.run({"-C"});
  ASSERT_TRUE(eventually([&] { return pane.shows(kKeyPrompt); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(pane.ended()) << "the prompt did not wait";
  pane.keys("-l k");
  ASSERT_TRUE(pane.wait_for_end());
  EXPECT_EQ(pane.status(), kExitFailed);
  expect_mode_restored(dir);
  const std::vector<std::string> stream = {
      "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
      "                  Copyright (C) 2026 the Tarnwick developers",
      "                          Free to use, copy and share",
      "",
      "Bad file name or number in line No line number in module TARNWICK at address 1F3A:0020",
      "",
      "Hit any key to return to system",
  };
  EXPECT_EQ(pane.history(), stream);
}

// Escape sequences in the board log show as glyphs and act on nothing: not the pane's
// title, its colours, its cursor or its screen. Every other code shows as one glyph too.
TEST_F(Screen, BoardLogEscapesShowAsGlyphs) {
  write_screen_board(dir, 0);
  std::string every_code;
  for (int code = 1; code < 256; ++code) {
    // Acted on by the console, or by the line rules of the log file, or an excerpt's end.
    if (code == 7 || (code >= 9 && code <= 13) || code == 26 || (code >= 28 && code <= 32)) {
      continue;
    }
    every_code += static_cast<char>(code);
  }
  dir.write("board.log", testing::crlf({
                             "\x1b]2;retitled\x07\x1b]0;retitled\x1b\\FOO.ZIP by title",
                             "\x1b[31;44m\x1b[1;5;7mFOO.ZIP in colour",
                             "\x1b[2J\x1b[H\x1b[5;5H\x1b[10AFOO.ZIP moved",
                             "\x1b[?25l\x1b[?1049h\x1b"
                             "c\x9b"
                             "31mFOO.ZIP hidden",
                             every_code + "FOO.ZIP every code",
                         }));
  Pane pane(dir, 25, 80);
  pane.start({"-C"});
  const std::string title = pane.display("#{pane_title}");
  pane.go();
  ASSERT_TRUE(pane.wait_for_end());
  const Console model = model_run(dir, {"-C"});
  expect_pane_shows(pane, model);
  EXPECT_EQ(pane.display("#{pane_title}"), title);
  EXPECT_EQ(pane.display("#{cursor_flag},#{alternate_on}"), "1,0");
  EXPECT_EQ(pane.capture(true), pane.capture()) << "a cell is not in the default colours";
  EXPECT_TRUE(pane.shows("←]2;retitled"));
}

TEST_F(Screen, KeyPromptTakesOneKeyAfterDiscardingTypedAhead) {
  write_prompt_board(dir);
  Pane pane(dir, 25, 80);
  pane.start({"-C"});
  // Typed before the program starts: the terminal echoes it, so it has arrived.
  pane.keys("-l zzz");
  ASSERT_TRUE(eventually([&] { return pane.shows("zzz"); }));
  pane.go();
  ASSERT_TRUE(eventually([&] { return pane.shows(kKeyPrompt); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(pane.ended()) << "a key typed ahead ended the prompt";
  const std::string tty = pane.display("#{pane_tty}");
  EXPECT_NE(output_of("stty -a < " + shell_quoted(tty)).find(" -echo "), std::string::npos);

  pane.keys("-l k");
  ASSERT_TRUE(pane.wait_for_end());
  EXPECT_EQ(pane.status(), kExitFailed);
  EXPECT_TRUE(process_gone(dir));
  expect_mode_restored(dir);
  const Console model = model_run(dir, {"-C"});
  expect_pane_shows(pane, model);
  EXPECT_TRUE(pane.shows("Bad file name or number in line No line number in module TARNWICK"));
}

TEST_F(Screen, SignalDuringKeyPromptRestoresTheTerminal) {
  const struct {
    const char* name;
    int signal;
    bool typed;  // the interrupt key on the terminal, else a signal sent to the process
  } cases[] = {
      {"interrupt key", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir own;
    write_prompt_board(own);
    Pane pane(own, 25, 80);
    pane.run({"-C"});
    ASSERT_TRUE(eventually([&] { return pane.shows(kKeyPrompt); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (c.typed) {
      pane.keys("C-c");
    } else {
      ::kill(std::atoi(own.read("pid").c_str()), c.signal);
    }
    ASSERT_TRUE(pane.wait_for_end());
    EXPECT_EQ(pane.status(), 128 + c.signal);
    EXPECT_TRUE(process_gone(own));
    expect_mode_restored(own);
  }
}

// The terminal shrinks while the prompt waits; the frame after the key is drawn whole for
// the new size.
TEST_F(Screen, ResizedTerminalIsRedrawnWhole) {
  write_prompt_board(dir);
  Pane pane(dir, 25, 80);
  pane.run({"-C"});
  ASSERT_TRUE(eventually([&] { return pane.shows(kKeyPrompt); }));
  pane.tmux("resize-window -t t -x 60 -y 20");
  ASSERT_EQ(pane.display("#{pane_width}x#{pane_height}"), "60x20");
  pane.rows = 20;
  pane.columns = 60;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pane.keys("-l k");
  ASSERT_TRUE(pane.wait_for_end());
  expect_pane_shows(pane, model_run(dir, {"-C"}));
}

}  // namespace
}  // namespace tarnwick
