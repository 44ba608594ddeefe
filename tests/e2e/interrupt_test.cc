// SIGINT, SIGTERM and SIGHUP in the middle of a run: in every long phase (an index built
// from a listing that never ends, a board log that never ends, the replay of excerpts, a
// read that waits for data, a standard output that nobody reads) the run ends promptly, by
// that same signal, with every stamped line written so far in the activity log and no
// file ending in half a line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::kEarlier;
using testing::ScratchDir;
using testing::spawn_tarnwick;
using testing::starts_with_stamp;

// Far more than any clean-up needs; a run that is still there after it has hung.
constexpr auto kPrompt = 10s;

// Waits until `ready` holds or the process has ended; false when it ended first.
bool wait_until(pid_t pid, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kPrompt;
  while (!ready()) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The process sleeps in a system call: waiting for data or for room to write.
bool asleep(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field;)
    if (++i == 3) return field == "S";
  return false;
}

enum class Call { read, write };

// The process sleeps in `call`; where the system does not tell which call a process is
// in, that it sleeps at all.
bool asleep_in(pid_t pid, Call call) {
  if (!asleep(pid)) return false;
#if defined(__x86_64__)
  const int number = call == Call::read ? 0 : 1;
#elif defined(__aarch64__)
  const int number = call == Call::read ? 63 : 64;
#else
  const int number = -1;
#endif
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  int current = -1;
  if (number < 0 || !(syscall >> current)) return true;
  return current == number;
}

// A FIFO held open at both ends by the test, so that the program can open it and read
// what the test writes, or write to it without anybody reading.
struct Fifo {
  int fd = -1;
  explicit Fifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) == 0)
      fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~Fifo() {
    if (fd >= 0) ::close(fd);
  }
  // Writes `bytes` in full, waiting for room while `pid` runs; false once it has ended.
  bool feed(pid_t pid, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
    return true;
  }
};

struct Phase {
  const char* what;
  const char* tail;
  // Makes the board's files; may make a FIFO for the test to hold.
  std::function<void(const ScratchDir&, std::unique_ptr<Fifo>&)> setup;
  // Brings the run into the phase; false when it never got there.
  std::function<bool(pid_t, const ScratchDir&, Fifo*)> reach;
  // The new section's lines as the run leaves them (each line's text after its stamp);
  // checked in full when not empty, else only for whole stamped lines.
  std::vector<std::string> section;
  bool stdout_fifo = false;
};

std::string entry_lines(int from, int count) {
  std::string bytes;
  for (int i = from; i < from + count; ++i)
    bytes += "NAME" + std::to_string(i) + ".ZIP  a file of the area\r\n";
  return bytes;
}

// A phase's setup: the board's file `name` replaced by a FIFO the test feeds.
auto fifo_in_place_of(const std::string& name) {
  return [name](const ScratchDir& dir, std::unique_ptr<Fifo>& fifo) {
    fs::remove(dir.path(name));
    fifo = std::make_unique<Fifo>(dir.path(name));
  };
}

// A phase's reach: entry lines fed well past what the pipe and the reader's buffer hold, so
// that the run is reading them.
bool feed_far_past_the_buffers(pid_t pid, const ScratchDir&, Fifo* fifo) {
  for (int block = 0; block < 10; ++block) {
    if (!fifo->feed(pid, entry_lines(block * 2000, 2000))) return false;
  }
  return true;
}

// The lines of `text`, which must end with a line end.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "the file ends in half a line";
  return lines;
}

TEST(Interrupt, EveryLongPhaseEndsPromptlyByTheSignal) {
  const std::vector<std::string> checking = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs",
                                             "Duplicate Upload = FOO"};
  const Phase phases[] = {
      {.what = "index built from a listing that never ends",
       .tail = "-M",
       .setup = fifo_in_place_of("a/Files.bbs"),
       .reach = feed_far_past_the_buffers,
       .section = {"Begin ACT.LOG"}},
      {.what = "scan of a board log that never ends",
       .tail = "-C",
       .setup = fifo_in_place_of("board.log"),
       .reach = feed_far_past_the_buffers,
       .section = checking},
      {.what = "replay of the excerpts of a name reported again and again",
       .tail = "-C",
       .setup =
           [](const ScratchDir& dir, std::unique_ptr<Fifo>&) {
             std::string board, index;
             for (int i = 0; i < 50000; ++i)
               board += "Jane uploaded FOO.ARJ on day " + std::to_string(i) + "\r\n";
             for (int i = 0; i < 100000; ++i)
               index += "FOO.ZIP\r\n";
             dir.write("board.log", board);
             dir.write("dupes.idx", index);
           },
       .reach =
           [](pid_t pid, const ScratchDir& dir, Fifo*) {
             // Excerpts reach the log only as they are replayed, once the board log is read.
             return wait_until(pid, [&] {
               std::error_code none;
               return fs::file_size(dir.path("act.log"), none) > (1u << 20) && !none;
             });
           },
       .section = {}},
      {.what = "read that waits for data",
       .tail = "-C",
       .setup = fifo_in_place_of("board.log"),
       .reach =
           [](pid_t pid, const ScratchDir&, Fifo* fifo) {
             return fifo->feed(pid, "Jane uploaded FOO.ARJ") &&
                    wait_until(pid, [&] { return asleep_in(pid, Call::read); });
           },
       .section = checking},
      {.what = "standard output that nobody reads",
       .tail = "-C",
       .setup =
           [](const ScratchDir& dir, std::unique_ptr<Fifo>& fifo) {
             std::string board;
             for (int i = 0; i < 20000; ++i)
               board += "Jane uploaded FOO.ARJ on day " + std::to_string(i) + "\r\n";
             dir.write("board.log", board);
             fifo = std::make_unique<Fifo>(dir.path("stdout"));
           },
       .reach = [](pid_t pid, const ScratchDir&,
                   Fifo*) { return wait_until(pid, [&] { return asleep_in(pid, Call::write); }); },
       .section = {},
       .stdout_fifo = true},
  };
  for (const Phase& phase : phases) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(phase.what) + ", " + ::strsignal(sig));
      ScratchDir dir;
      testing::write_small_board(dir);
      std::unique_ptr<Fifo> fifo;
      phase.setup(dir, fifo);
      ASSERT_TRUE(!fifo || fifo->fd >= 0) << "no FIFO";
      const pid_t pid = spawn_tarnwick(dir.root, {phase.tail},
                                       dir.path(phase.stdout_fifo ? "stdout" : "stdout.txt"));
      ASSERT_GT(pid, 0);
      const bool reached = phase.reach(pid, dir, fifo.get());
      EXPECT_TRUE(reached) << "the run ended before the phase";
      ::kill(pid, sig);
      const int status = testing::wait_for_exit(pid, kPrompt);
      ASSERT_NE(status, -1) << "still running long after the signal";
      EXPECT_EQ(status, 128 + sig) << "ended by that signal";

      const std::string log = dir.read("act.log");
      ASSERT_EQ(log.substr(0, kEarlier.size()), kEarlier) << "earlier sections kept";
      const std::vector<std::string> lines = lines_of(log.substr(kEarlier.size()));
      ASSERT_FALSE(lines.empty());
      std::vector<std::string> messages;
      for (const std::string& line : lines) {
        ASSERT_TRUE(starts_with_stamp(line)) << line;
        messages.push_back(line.substr(21));
      }
      EXPECT_EQ(messages[0], "Begin ACT.LOG");
      if (!phase.section.empty()) {
        EXPECT_EQ(messages, phase.section);
      }
      if (std::string(phase.tail) == "-M") {
        // The build did not end: the earlier index stays byte for byte, and nothing of the
        // new one is left beside it.
        EXPECT_EQ(dir.read("dupes.idx"), testing::crlf({"FOO.ZIP"}));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.root))
          names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"TARNWICK.CFG", "a", "act.log", "board.log",
                                                   "dupes.idx", "stdout.txt", "up"}));
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// A signal ignored when the run starts (nohup, a background job of a script) stays
// ignored: the run goes on to its normal end.
TEST(Interrupt, SignalIgnoredFromTheStartStaysIgnored) {
  ScratchDir dir;
  testing::write_small_board(dir);
  fs::remove(dir.path("board.log"));
  Fifo fifo(dir.path("board.log"));
  ASSERT_GE(fifo.fd, 0);
  void (*before)(int) = std::signal(SIGHUP, SIG_IGN);
  const pid_t pid = spawn_tarnwick(dir.root, {"-C"}, dir.path("stdout"));
  std::signal(SIGHUP, before);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(fifo.feed(pid, "Jane uploaded FOO.ARJ"));
  ASSERT_TRUE(wait_until(pid, [&] { return asleep_in(pid, Call::read); }));
  ::kill(pid, SIGHUP);
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fifo.feed(pid, " today\r\n"));
  ::close(fifo.fd);  // the end of the board log
  fifo.fd = -1;
  EXPECT_EQ(testing::wait_for_exit(pid, kPrompt), 0);
  const std::vector<std::string> lines = lines_of(dir.read("act.log"));
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[lines.size() - 2].find("End ACT.LOG"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
