// Runs at once on one board. Each run holds the activity log's lock from its opening to its
// closing, so sections never mingle and none is lost; a run that waits for the lock shows
// and writes nothing meanwhile, goes on once the lock is free, ends at once by an
// interrupt, and past its bound ends as a failure to open the log. And the new copies of
// an index that killed runs left behind are cleared by the next "-M".
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "app/run.h"
#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kEarlier;
using testing::ScratchDir;
using testing::spawn_tarnwick;
using testing::starts_with_stamp;
using testing::wait_for_exit;

// Far more than any run of the small board takes, waiting for fifteen others included.
constexpr auto kRunLimit = 30s;

// `text` cut into its lines, each ended by CR LF; a rest without one is a line too.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
  }
  return lines;
}

// A line with its stamp replaced by "<stamp>".
std::string masked(const std::string& line) {
  return starts_with_stamp(line) ? "<stamp>" + line.substr(21) : line;
}

// The sections of the small board's log after its earlier one, stamps masked, each as its
// lines joined with "|" and ended by the empty line that closes it; a rest that no empty
// line closes comes last, as it is.
std::vector<std::string> sections_of(const ScratchDir& dir) {
  const std::string log = dir.read("act.log");
  EXPECT_EQ(log.substr(0, kEarlier.size()), kEarlier) << "the earlier section kept";
  std::vector<std::string> sections;
  std::string section;
  for (const std::string& line : lines_of(std::string_view(log).substr(kEarlier.size()))) {
    section += masked(line) + "|";
    if (line.empty()) sections.push_back(std::exchange(section, {}));
  }
  if (!section.empty()) sections.push_back(section);
  return sections;
}

const std::string kMakeSection =
    "<stamp>Begin ACT.LOG|<stamp>Building Index - Used A/Files.bbs|"
    "<stamp>Processed Upload Area UP/Files.bbs|<stamp>Duplicate Upload = FOO|"
    "<stamp>Jane uploaded FOO.ARJ |<stamp>End ACT.LOG||";
const std::string kCheckSection =
    "<stamp>Begin ACT.LOG|<stamp>Processed Upload Area UP/Files.bbs|<stamp>Duplicate Upload = FOO|"
    "<stamp>Jane uploaded FOO.ARJ |<stamp>End ACT.LOG||";

TEST(Concurrent, SixteenRunsAtOnceTenTimesOver) {
  ScratchDir board;
  testing::write_small_board(board);
  ScratchDir outputs;
  constexpr int kRounds = 10, kAtOnce = 16;
  int made = 0, checked = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<testing::Process> runs;
    for (int i = 0; i < kAtOnce; ++i) {
      // -M and -C in turn, the first of a round changing from round to round.
      const bool make = (i + round) % 2 == 0;
      (make ? made : checked) += 1;
      runs.push_back(spawn_tarnwick(board.root, {make ? "-M" : "-C"},
                                    outputs.path("out" + std::to_string(i))));
    }
    for (const testing::Process run : runs)
      EXPECT_EQ(wait_for_exit(run, kRunLimit), 0) << "round " << round;
  }
  std::map<std::string, int> counted;
  for (const std::string& section : sections_of(board))
    ++counted[section];
  const std::map<std::string, int> expected = {{kMakeSection, made}, {kCheckSection, checked}};
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(board.read("dupes.idx"), testing::crlf({"FOO.ZIP", "BAR.ZIP"}));
  for (const auto& entry : fs::directory_iterator(board.root)) {
    EXPECT_EQ(entry.path().filename().string().find(".tarnwick-"), std::string::npos)
        << "a new index left: " << entry.path();
  }
}

// The lock held the way another run holds it.
struct LockHolder {
  OpenFiles files;
  explicit LockHolder(const ScratchDir& board) {
    open_file(files, board.path("act.log"), 1, OpenMode::appending);
  }
  ~LockHolder() { release(); }
  void release() {
    try {
      close_all(files);
    } catch (const RunError&) {
    }
  }
};

// A run of `tail` on the small board, started while the lock is held, given the time to
// reach its wait.
struct WaitingRun {
  ScratchDir board;
  ScratchDir outputs;
  std::optional<LockHolder> holder;
  testing::Process run;
  explicit WaitingRun(const char* tail) {
    testing::write_small_board(board);
    holder.emplace(board);
    run = spawn_tarnwick(board.root, {tail}, outputs.path("out"));
    std::this_thread::sleep_for(400ms);
  }
};

TEST(Concurrent, WaitingRunGoesOnOnceTheLockIsFree) {
  WaitingRun waiting("-C");
  EXPECT_FALSE(testing::has_ended(waiting.run)) << "it waits";
  EXPECT_EQ(waiting.board.read("act.log"), kEarlier) << "nothing written meanwhile";
  EXPECT_EQ(waiting.outputs.read("out"), "") << "nothing shown meanwhile";
  waiting.holder->release();
  EXPECT_EQ(wait_for_exit(waiting.run, kRunLimit), 0);
  EXPECT_EQ(sections_of(waiting.board), std::vector<std::string>{kCheckSection});
}

#ifndef _WIN32
TEST(Concurrent, WaitingRunEndsPromptlyByAnInterrupt) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    WaitingRun waiting("-M");
    ASSERT_FALSE(testing::has_ended(waiting.run)) << "it waits";
    ::kill(waiting.run, signal);
    // Far less than the 60 seconds it would otherwise wait.
    EXPECT_EQ(wait_for_exit(waiting.run, 5s), 128 + signal);
    EXPECT_EQ(waiting.board.read("act.log"), kEarlier);
    EXPECT_EQ(waiting.board.read("dupes.idx"), testing::crlf({"FOO.ZIP"}));
    EXPECT_EQ(waiting.outputs.read("out"), testing::stream_banner()) << "the banner, as it ends";
  }
}
#endif

TEST(Concurrent, WaitEndsAfterItsBoundAsAFailureToOpenTheLog) {
  ScratchDir board;
  testing::write_small_board(board);
  LockHolder holder(board);
  const std::map<std::string, std::string> before = testing::snapshot(board);
  tarnwick::Run run;
  run.files.lock_wait = 300ms;
  run.display.kind = DisplayKind::stream;  // kept in run.display.stream.pending
  const fs::path cwd = fs::current_path();
  fs::current_path(board.root);
  const int status = run_program(run, " -C");
  fs::current_path(cwd);
  EXPECT_EQ(status, kExitFailed);
  const std::string& out = run.display.stream.pending;
  EXPECT_TRUE(out.ends_with("\r\n" + testing::report("Permission denied", 2) + "\r\n")) << out;
#ifdef _WIN32
  const std::string shown = ".\\ACT.LOG";  // Windows matches the name as written
  const std::string line_end = "\r\n";
#else
  const std::string shown = "./act.log";
  const std::string line_end = "\n";
#endif
  EXPECT_EQ(
      run.diagnostics.held,
      std::vector<std::string>{"tarnwick: cannot open the activity log \"ACT.LOG\" (" + shown +
                               ") for appending: another run holds the activity log "
                               "(waited 300 milliseconds) [70 Permission denied]" +
                               line_end});
  EXPECT_EQ(testing::snapshot(board), before) << "nothing written";
}

// A process that has ended, and its number; on Windows its handle is kept, so that the
// number is not given to another process meanwhile.
struct EndedProcess {
  unsigned long id = 0;
#ifdef _WIN32
  HANDLE handle = nullptr;
  explicit EndedProcess(const ScratchDir& dir) {
    handle = spawn_tarnwick(dir.root, {"--version"}, dir.path("version.out"));
    WaitForSingleObject(handle, INFINITE);
    id = GetProcessId(handle);
  }
  ~EndedProcess() {
    CloseHandle(handle);
  }
#else
  explicit EndedProcess(const ScratchDir&) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    id = static_cast<unsigned long>(pid);
  }
#endif
};

unsigned long own_process_id() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

TEST(Concurrent, MakeRemovesTheNewIndexesOfRunsNoLongerRunning) {
  ScratchDir board;
  testing::write_small_board(board);
  ScratchDir elsewhere;
  const EndedProcess ended(elsewhere);
  const std::string dead = std::to_string(ended.id), live = std::to_string(own_process_id());
  const std::map<std::string, bool> left = {
      {"dupes.idx.tarnwick-" + dead + ".tmp", false},
      {"dupes.idx.tarnwick-" + live + ".tmp", true},   // its writer runs
      {"other.idx.tarnwick-" + dead + ".tmp", true},   // another file's
      {"dupes.idx.tarnwick-" + dead + "x.tmp", true},  // not such a name
      {"dupes.idx.tarnwick-.tmp", true},
  };
  for (const auto& [name, kept] : left)
    board.write(name, "half an index");
  const testing::Ran ran = testing::run_tarnwick(board.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(board.read("dupes.idx"), testing::crlf({"FOO.ZIP", "BAR.ZIP"}));
  for (const auto& [name, kept] : left)
    EXPECT_EQ(board.exists(name), kept) << name;
}

// Sixteen "-F" runs at once, as the nodes of a busy board start them, while "-M" rebuilds
// the index over and over from a folder of its own, with an activity log of its own, so
// that nothing but the index's replacement stands between the two. Every check reads one
// index whole (the name listed three times, at its start, middle and end, reported three
// times), every section is whole, and every run ends as its upload says.
TEST(Concurrent, SixteenChecksOfUploadsWhileTheIndexIsRebuilt) {
  ScratchDir board;
  std::vector<std::string> listing;
  constexpr int kEntries = 200000;
  for (int i = 0; i < kEntries; ++i) {
    listing.push_back(i == 0 || i == kEntries / 2 || i == kEntries - 1
                          ? "FOO.ZIP  the game"
                          : "FILE" + std::to_string(i) + ".ZIP  another");
  }
  board.write("a/Files.bbs", testing::crlf(listing));
  board.write("board.log", testing::crlf({"Jane uploaded FOO.ARJ today"}));
  board.write("act.log", kEarlier);
  board.write("TARNWICK.CFG", testing::crlf({"FILE_AREA a/", "FILE_INDEX dupes.idx",
                                             "DUP_LOG act.log", "MAX_LOG board.log"}));
  board.write("make/TARNWICK.CFG", testing::crlf({"FILE_AREA ../a/", "FILE_INDEX ../dupes.idx",
                                                  "DUP_LOG make.log", "MAX_LOG ../board.log"}));
  ScratchDir outputs;
  ASSERT_EQ(
      wait_for_exit(spawn_tarnwick(board.path("make"), {"-M"}, outputs.path("first")), kRunLimit),
      0);
  const std::string index = board.read("dupes.idx");

  // The rebuilding starts first and goes on until every check has ended.
  std::atomic<bool> checking{true};
  std::atomic<int> makes{1}, failed_makes{0};
  std::thread rebuilding([&] {
    while (checking) {
      const testing::Process make =
          spawn_tarnwick(board.path("make"), {"-M"}, outputs.path("make"));
      if (wait_for_exit(make, kRunLimit) != 0) ++failed_makes;
      ++makes;
    }
  });
  // Sixteen checks at once, again and again until the index has been rebuilt twice while
  // they ran: a check can end well within one rebuild.
  constexpr int kAtOnce = 16, kMostRounds = 50;
  int rounds = 0;
  do {
    std::vector<testing::Process> checks;
    for (int i = 0; i < kAtOnce; ++i) {
      checks.push_back(spawn_tarnwick(board.root, {"-F", i % 2 == 0 ? "up/FOO.ARJ" : "up/NEW.ZIP"},
                                      outputs.path("check" + std::to_string(i))));
    }
    for (int i = 0; i < kAtOnce; ++i)
      EXPECT_EQ(wait_for_exit(checks[static_cast<std::size_t>(i)], kRunLimit), i % 2 == 0 ? 3 : 0)
          << "check " << i << " of round " << rounds;
    ++rounds;
  } while (makes <= 2 && rounds < kMostRounds);
  checking = false;
  rebuilding.join();
  EXPECT_EQ(failed_makes, 0);
  EXPECT_GT(makes, 2) << "the index was rebuilt while the checks ran";

  const std::string report = "<stamp>Duplicate Upload = FOO|<stamp>Jane uploaded FOO.ARJ |";
  const std::map<std::string, int> expected = {
      {"<stamp>Begin ACT.LOG|<stamp>Checking Upload up/FOO.ARJ|" + report + report + report +
           "<stamp>End ACT.LOG||",
       rounds * kAtOnce / 2},
      {"<stamp>Begin ACT.LOG|<stamp>Checking Upload up/NEW.ZIP|<stamp>End ACT.LOG||",
       rounds * kAtOnce / 2}};
  std::map<std::string, int> counted;
  for (const std::string& section : sections_of(board))
    ++counted[section];
  EXPECT_EQ(counted, expected);
  const std::string make_section =
      "<stamp>Begin MAKE.LOG\r\n<stamp>Building Index - Used ../A/Files.bbs\r\n"
      "<stamp>End MAKE.LOG\r\n\r\n";
  std::string make_log;
  for (int i = 0; i < makes; ++i)
    make_log += make_section;
  EXPECT_EQ(testing::mask_stamps(board.read("make/MAKE.LOG")), make_log);
  EXPECT_EQ(board.read("dupes.idx"), index);
}

}  // namespace
}  // namespace tarnwick
