// The screen, the key prompt and Ctrl+C on a Windows console: the built tarnwick runs in a
// pseudo console (through console_host.exe), whose screen buffer is read back cell by cell
// and compared with the console model of the same run, made in this process. These stand
// for the tmux, pseudo-terminal and signal tests of POSIX systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "test_util.h"
#include "win32/pseudo_console.h"
#include "win32/wine.h"

namespace tarnwick {
namespace {

using testing::kKeyPrompt;
using testing::model_rows;
using testing::model_run;
using testing::PseudoConsole;
using testing::ScratchDir;
using testing::write_prompt_board;
using testing::write_screen_board;

// Wine is slow to start a console: up to ten seconds.
bool eventually(const std::function<bool()>& done) {
  return testing::eventually(done, 10);
}

std::string utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

// The console's rows as compared.
std::vector<std::string> shown(PseudoConsole& console) {
  std::vector<std::string> rows;
  for (const std::wstring& row : console.screen())
    rows.push_back(testing::comparable_row(utf8(row)));
  return rows;
}

bool shows(PseudoConsole& console, std::string_view text) {
  for (const std::string& row : shown(console))
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// The console comes to show exactly the model, its cursor where the model's visible one is.
void expect_console_shows(PseudoConsole& console, const Console& model) {
  const std::vector<std::string> want = model_rows(model, console.rows, console.columns);
  std::vector<std::string> got;
  eventually([&] { return (got = shown(console)) == want; });
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t r = 0; r < want.size(); ++r)
    EXPECT_EQ(got[r], want[r]) << "row " << r + 1;
  const COORD at = console.cursor();
  EXPECT_EQ(at.Y, model.row - 1);
  EXPECT_EQ(at.X, std::min(model.column, kScreenColumns) - 1);
}

constexpr DWORD kCookedInput = ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT;

TEST(WindowsConsole, UsageScreenIsDrawnInTheConsoleCells) {
  ScratchDir dir;
  PseudoConsole console(25, 80);
  ASSERT_TRUE(console.start(dir.root, {"-x"}));
  EXPECT_EQ(console.wait(20000), kExitUsage);
  const Console model = model_run(dir, {"-x"});
  ASSERT_EQ(model.row, 19);
  expect_console_shows(console, model);
}

TEST(WindowsConsole, CheckRunShowsTheModelsScreen) {
  ScratchDir dir;
  write_screen_board(dir, 300);  // enough to scroll the region many times
  PseudoConsole console(25, 80);
  ASSERT_TRUE(console.start(dir.root, {"-C"}));
  EXPECT_EQ(console.wait(30000), kExitDone);
  expect_console_shows(console, model_run(dir, {"-C"}));
}

// A console window smaller than the screen gets the stream, which scrolls and wraps at
// the window's width, so that what the shell writes next comes below the End line.
TEST(WindowsConsole, SmallConsoleGetsTheStream) {
  ScratchDir dir;
  write_screen_board(dir, 2);
  PseudoConsole console(20, 70);
  ASSERT_TRUE(console.start(dir.root, {"-C"}));
  EXPECT_EQ(console.wait(20000), kExitDone);
  std::vector<std::string> want = {
      "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
      "                  Copyright (C) 2026 the Tarnwick developers",
      "                          Free to use, copy and share",
      "Program logging now on:",
      "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
      "▄▄▄▄▄▄▄▄",
      "<stamp>Begin TARNWICK.LOG",
      "<stamp>Processed Upload Area UPLOAD\\Files.bbs",
      "<stamp>Duplicate Upload = FOO",
      "<stamp>",
      "00000 fetched over the telnet node by the sysop himself: FOO.ZIP",
      "<stamp>Duplicate Upload = BAR",
      "<stamp>00001 fetched by a caller: BAR.ARJ",
      "<stamp>End TARNWICK.LOG",
  };
  want.resize(20);
  std::vector<std::string> got;
  eventually([&] { return (got = shown(console)) == want; });
  EXPECT_EQ(got, want);
  EXPECT_EQ(console.cursor().Y, 14) << "the cursor is not on the line after the End line";
}

TEST(WindowsConsole, KeyPromptWaitsOnASmallConsole) {
  ScratchDir dir;
  write_prompt_board(dir);
  PseudoConsole console(20, 70);
  ASSERT_TRUE(console.start(dir.root, {"-C"}));
  ASSERT_TRUE(eventually([&] { return shows(console, kKeyPrompt); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(console.ended()) << "the prompt did not wait";
  console.type("k");
  EXPECT_EQ(console.wait(20000), kExitFailed);
  EXPECT_EQ(console.noted("mode_after"), console.noted("mode_before"));
}

TEST(WindowsConsole, KeyPromptTakesOneKeyWithoutEchoAndRestoresTheMode) {
  ScratchDir dir;
  write_prompt_board(dir);
  PseudoConsole console(25, 80);
  ASSERT_TRUE(console.start(dir.root, {"-C"}));
  ASSERT_TRUE(eventually([&] { return shows(console, kKeyPrompt); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the type-ahead pause
  EXPECT_EQ(console.input_mode() & kCookedInput, 0u) << "echo or line input left on";
  EXPECT_FALSE(console.ended());
  console.type("k");
  EXPECT_EQ(console.wait(20000), kExitFailed);
  EXPECT_NE(std::stoul(console.noted("mode_before"), nullptr, 16) & kCookedInput, 0u)
      << "the console did not start in line mode with echo";
  EXPECT_EQ(console.noted("mode_after"), console.noted("mode_before"));
  expect_console_shows(console, model_run(dir, {"-C"}));
}

TEST(WindowsConsole, CtrlCAtTheKeyPromptEndsWith130AndRestoresTheMode) {
  ScratchDir dir;
  write_prompt_board(dir);
  PseudoConsole console(25, 80);
  ASSERT_TRUE(console.start(dir.root, {"-C"}));
  ASSERT_TRUE(eventually([&] { return shows(console, kKeyPrompt); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(console.control_c());
  EXPECT_EQ(console.wait(20000), 130);
  EXPECT_EQ(console.noted("mode_after"), console.noted("mode_before"));
}

// Standard error on the console waits below the screen's last frame and goes to it as
// characters, so the console shows a board's name in the OEM code page as its letters even
// when its own output code page is another one (here 1252, where byte 0x81, u with
// diaeresis in the OEM pages 437 and 850, is no letter at all).
TEST(WindowsConsole, StandardErrorOnTheConsoleShowsItsCharacters) {
  if (GetOEMCP() != 437 && GetOEMCP() != 850) {
    GTEST_SKIP() << "the OEM code page here is " << GetOEMCP() << ", not 437 or 850";
  }
  ScratchDir dir;
  dir.write("TARNWICK.CFG", testing::crlf({"FILE_AREA a\\", "UPLOAD_AREA up\\",
                                           "FILE_INDEX nope\\M\x81LLER.IDX", "DUP_LOG act.log"}));
  dir.write("a/Files.bbs", testing::crlf({"FOO.ZIP  a game"}));
  dir.write("up/Files.bbs", testing::crlf({"NEW.ZIP  a new one"}));
  PseudoConsole console(25, 80);
  ASSERT_TRUE(console.start(dir.root, {"-M"}, {"--stderr-here", "--output-cp=1252"}));
  EXPECT_EQ(console.wait(20000), kExitFailed);
  EXPECT_TRUE(eventually([&] {
    return shows(console, "tarnwick: cannot open the index \"NOPE\\M\u00fcLLER.IDX\"");
  })) << "the diagnostic is not on the console in its characters";
}

// A board log of many lines that each name a duplicate: the run is long (it would write
// some 40 GB, every excerpt for each of 20,000 reports), and its activity log act.log
// grows line by line.
void write_long_board(const ScratchDir& dir) {
  dir.write("TARNWICK.CFG",
            testing::crlf({"FILE_AREA a\\", "UPLOAD_AREA up\\", "FILE_INDEX dupes.idx",
                           "DUP_LOG act.log", "MAX_LOG board.log"}));
  dir.write("a/Files.bbs", testing::crlf({"FOO.ZIP  a game"}));
  dir.write("up/Files.bbs", testing::crlf({"FOO.ARJ  the same game"}));
  dir.write("dupes.idx", testing::crlf(std::vector<std::string>(20000, "FOO.ZIP")));
  std::string board;
  for (int i = 0; i < 50000; ++i)
    board += "Jane uploaded FOO.ARJ on day " + std::to_string(i) + "\r\n";
  dir.write("board.log", board);
}

TEST(WindowsConsole, CtrlCDuringARunKeepsWholeLinesAndEndsWith130) {
  ScratchDir dir;
  write_long_board(dir);
  PseudoConsole console(25, 80);
  ASSERT_TRUE(console.start(dir.root, {"-C"}));
  ASSERT_TRUE(eventually([&] { return dir.read("act.log").size() > 64 * 1024; }))
      << "the run did not get going";
  ASSERT_TRUE(console.control_c());
  EXPECT_EQ(console.wait(20000), 130);
  const std::string log = dir.read("act.log");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.ends_with("\r\n")) << "the log ends in half a line";
  EXPECT_EQ(log.find("End ACT.LOG"), std::string::npos) << "an interrupted run has no End line";
  EXPECT_LT(log.size(), std::size_t{256} << 20) << "the run was not interrupted";
}

// A launcher may start the program with Ctrl+C switched off: a flag the program inherits,
// or a process group of its own. The program switches it on for itself, so Ctrl+C still
// ends the run.
TEST(WindowsConsole, CtrlCEndsARunStartedWithCtrlCSwitchedOff) {
  if (testing::under_wine()) {
    GTEST_SKIP() << "wine (8.0) delivers no Ctrl+C to a process started with it ignored, even "
                    "once the process has switched it on again with SetConsoleCtrlHandler(NULL, "
                    "FALSE); Windows does, and this test shows it there";
  }
  for (const char* launch : {"--ctrl-c-ignored", "--new-group"}) {
    ScratchDir dir;
    write_long_board(dir);
    PseudoConsole console(25, 80);
    ASSERT_TRUE(console.start(dir.root, {"-C"}, {launch})) << launch;
    ASSERT_TRUE(eventually([&] { return dir.read("act.log").size() > 64 * 1024; }))
        << launch << ": the run did not get going";
    ASSERT_TRUE(console.control_c()) << launch;
    EXPECT_EQ(console.wait(20000), 130) << launch;
  }
}

}  // namespace
}  // namespace tarnwick
