// The built program on hostile and huge input and under real refusals of the machine:
// over-long lines, a 50 MB line, NUL bytes and end-of-file marks, byte-order marks,
// garbage, a hundred areas on one listing, a board log of gigabytes, a name in every line
// of the board log, a full disk, an activity log cut off in mid-line, directories and
// devices where files should be, files that may not be read. Each run ends as it should,
// within bounded memory, and writes no file but the activity log and the index.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>  // after windows.h, whose types it uses
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "own_device.h"
#include "platform_skip.h"
#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::kEarlier;
using testing::Ran;
using testing::report;
using testing::run_tarnwick;
using testing::ScratchDir;
using testing::starts_with_stamp;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// Far below what holding a 50 MB line, a gigabyte file or every excerpt of the board log
// would take; the sanitizers' own bookkeeping is not held to it.
constexpr long kMemoryBoundKib = 24 * 1024;

long own_peak_kib() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  return static_cast<long>(memory.PeakWorkingSetSize / 1024);
#else
  rusage self{};
  ::getrusage(RUSAGE_SELF, &self);
  return self.ru_maxrss;
#endif
}

// The run held no more memory than the bound. A spawned program's peak counts its
// parent's peak at the spawn too, so a parent that held more then proves nothing.
void expect_bounded_memory(const Ran& ran, long parent_peak_kib) {
  if (kSanitized) return;
  EXPECT_LE(ran.peak_kib, std::max(parent_peak_kib, kMemoryBoundKib));
}

// `log` with the stamp at the start of each line replaced by "<stamp>".
std::string mask_line_stamps(std::string_view log) {
  std::string masked;
  masked.reserve(log.size());
  for (std::size_t i = 0; i < log.size();) {
    if (starts_with_stamp(log.substr(i))) {
      masked += "<stamp>";
      i += 21;
    }
    const std::size_t end = log.find("\r\n", i);
    const std::size_t next = end == std::string_view::npos ? log.size() : end + 2;
    masked.append(log.substr(i, next - i));
    i = next;
  }
  return masked;
}

// Files past this size are noted by their size and time of change, not read.
constexpr std::uintmax_t kReadWholeUpTo = 1u << 20;

// Writes `count` lines made by `line` to `name`, a block at a time.
void write_lines(const ScratchDir& dir, const std::string& name, int count,
                 const std::function<std::string(int)>& line) {
  fs::create_directories(fs::path(dir.path(name)).parent_path());
  std::ofstream out(dir.path(name), std::ios::binary | std::ios::trunc);
  std::string block;
  for (int i = 0; i < count; ++i) {
    block += line(i);
    if (block.size() > (1u << 20)) {
      out << block;
      block.clear();
    }
  }
  out << block;
}

// The small board, and what a run on it changed.
struct Board {
  ScratchDir dir;
  std::map<std::string, std::string> before;
  long parent_peak_kib = 0;
  bool denied = false;  // run as the user of testing::deny_reading

  explicit Board(int area_lines = 1) { testing::write_small_board(dir, area_lines); }

  // Runs `tail`, first noting every file, so that `written` can tell what changed.
  Ran run(const std::string& tail) {
    before = testing::snapshot(dir, kReadWholeUpTo);
    parent_peak_kib = own_peak_kib();
    return denied ? testing::run_tarnwick_denied(dir.root, {tail}) : run_tarnwick(dir.root, {tail});
  }

  // The new section of the activity log, stamps masked; empty when there is no log file.
  std::string section() const {
    if (!fs::is_regular_file(dir.path("act.log"))) return "";
    const std::string log = dir.read("act.log");
    EXPECT_EQ(log.substr(0, kEarlier.size()), kEarlier) << "earlier sections kept";
    return mask_line_stamps(std::string_view(log).substr(std::min(log.size(), kEarlier.size())));
  }

  // Files other than the activity log and the index that the run changed.
  std::vector<std::string> written() const {
    std::map<std::string, std::string> after = testing::snapshot(dir, kReadWholeUpTo);
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : after) {
      if (name == "act.log" || name == "dupes.idx" || name == "DUPES.IDX") continue;
      auto it = before.find(name);
      if (it == before.end() || it->second != bytes) changed.push_back(name);
    }
    for (const auto& [name, bytes] : before) {
      if (!after.contains(name)) changed.push_back(name + " (removed)");
    }
    return changed;
  }
};

std::string section(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages)
    text += (m.empty() ? "" : "<stamp>") + m + "\r\n";
  return text;
}

struct Case {
  const char* what;
  std::function<void(Board&)> setup;
  const char* tail;
  int status;
  std::vector<std::string> section;  // the new section of the activity log
  std::string report;                // the untrapped-failure report, or empty
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    c.setup(board);
    const Ran ran = board.run(c.tail);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(board.section(), section(c.section));
    if (c.report.empty()) {
      EXPECT_EQ(ran.out.find(" in line No line number"), std::string::npos) << ran.out;
    } else {
      EXPECT_TRUE(ran.out.ends_with("\r\n" + c.report + "\r\n")) << ran.out;
    }
    EXPECT_EQ(board.written(), std::vector<std::string>{});
    expect_bounded_memory(ran, board.parent_peak_kib);
  }
}

// A run that fails on a file it is given: how it ends, and the one diagnostic that says why.
struct Refusal {
  const char* what;
  std::function<void(Board&)> setup;
  const char* tail;
  std::vector<std::string> section;  // the new section of the activity log
  std::string report;                // the untrapped-failure report, or empty
  std::string diagnostic;            // the line on standard error, after "tarnwick: "
};

void run_refusals(const std::vector<Refusal>& cases, bool denied = false) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.denied = denied;
    c.setup(board);
    auto index = [&board] {
      const fs::path path = board.dir.path("dupes.idx");
      return fs::is_regular_file(path) ? board.dir.read("dupes.idx") : "(not a file)";
    };
    const std::string index_before = index();
    const Ran ran = board.run(c.tail);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(board.section(), section(c.section));
    if (c.report.empty()) {
      EXPECT_EQ(ran.out.find(" in line No line number"), std::string::npos) << ran.out;
    } else {
      EXPECT_TRUE(ran.out.ends_with("\r\n" + c.report + "\r\n")) << ran.out;
    }
    EXPECT_EQ(ran.err, "tarnwick: " + c.diagnostic + "\n");
    EXPECT_EQ(index(), index_before) << "the earlier index kept";
    EXPECT_EQ(board.written(), std::vector<std::string>{});
  }
}

const std::string kLongLine(32768, 'L');  // one byte over the limit of a text

TEST(Hostile, LinesOverTheTextLimit) {
  run_cases({
      {.what = "in an area listing: the trap's line",
       .setup = [](Board& b) { b.dir.write("a/Files.bbs", "FOO.ZIP x\r\n" + kLongLine + "\r\n"); },
       .tail = "-M",
       .status = 1,
       .section = {"Begin ACT.LOG", "* Unknown Runtime Error  5 ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "as the upload listing's first line: the trap's line",
       .setup = [](Board& b) { b.dir.write("up/Files.bbs", kLongLine + "\r\nFOO.ZIP\r\n"); },
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG", "* Unknown Runtime Error  5 ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "later in the upload listing: no trap",
       .setup = [](Board& b) { b.dir.write("up/Files.bbs", "FOO.ZIP x\r\n" + kLongLine); },
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG"},
       .report = report("Illegal function call", 4)},
      {.what = "in the index",
       .setup = [](Board& b) { b.dir.write("dupes.idx", "FOO.ZIP\r\n" + kLongLine + "\r\n"); },
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
                   "Jane uploaded FOO.ARJ "},
       .report = report("Illegal function call", 5)},
      {.what = "in the board log",
       .setup =
           [](Board& b) { b.dir.write("board.log", "FOO.ARJ seen\r\n" + kLongLine + "FOO\r\n"); },
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
                   "FOO.ARJ "},
       .report = report("Illegal function call", 5)},
      {.what = "in the configuration: the log is not open yet",
       .setup = [](Board& b) { b.dir.write("TARNWICK.CFG", "DUP_LOG act.log\r\n" + kLongLine); },
       .tail = "-C",
       .status = 1,
       .section = {},
       .report = report("Illegal function call", 1)},
      {.what = "exactly at the limit everywhere: a normal run",
       .setup =
           [](Board& b) {
             const std::string at_limit = "-" + std::string(32766, 'L');  // read, then dropped
             b.dir.write("TARNWICK.CFG", b.dir.read("TARNWICK.CFG") + at_limit + "\r\n");
             b.dir.write("a/Files.bbs", b.dir.read("a/Files.bbs") + at_limit + "\r\n");
             b.dir.write("up/Files.bbs", b.dir.read("up/Files.bbs") + at_limit + "\r\n");
             b.dir.write("board.log", b.dir.read("board.log") + at_limit + "\r\n");
           },
       .tail = "-M",
       .status = 0,
       .section = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                   "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
                   "Jane uploaded FOO.ARJ ", "End ACT.LOG", ""},
       .report = ""},
  });
}

TEST(Hostile, FiftyMegabytesWithoutALineEnd) {
  auto huge = [](const std::string& name) {
    return [name](Board& b) {
      write_lines(b.dir, name, 50, [](int) { return std::string(1 << 20, 'x'); });
    };
  };
  run_cases({
      {.what = "as an area listing",
       .setup = huge("a/Files.bbs"),
       .tail = "-M",
       .status = 1,
       .section = {"Begin ACT.LOG", "* Unknown Runtime Error  5 ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "as the board log",
       .setup = huge("board.log"),
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO"},
       .report = report("Illegal function call", 5)},
  });
}

TEST(Hostile, NulBytesAndEndOfFileMarksEverywhere) {
  using namespace std::string_literals;
  run_cases({{.what = "NUL bytes are dropped, the first mark ends a file",
              .setup =
                  [](Board& b) {
                    b.dir.write(
                        "a/Files.bbs",
                        "F\0OO.ZIP\0 game\r\n\0\0BAR.ZIP x\0\r\nBAZ\x1a.ZIP x\r\nQUX.ZIP\r\n"s);
                    b.dir.write("up/Files.bbs", "\0FOO.ARJ\0\r\nBAZ.ZIP new\r\n\x1aQUX.ZIP\r\n"s);
                    b.dir.write("board.log", "x F\0OO y\r\n\0\r\nBAZ\x1a FOO hidden\r\n"s);
                  },
              .tail = "-M",
              .status = 0,
              .section = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                          "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO", "x FOO ",
                          "Duplicate Upload = BAZ", "BAZ", "End ACT.LOG", ""},
              .report = ""}});
}

TEST(Hostile, ByteOrderMarks) {
  const std::string bom = "\xEF\xBB\xBF";
  auto marked = [bom](std::vector<std::string> names) {
    return [bom, names](Board& b) {
      for (const std::string& name : names)
        b.dir.write(name, bom + b.dir.read(name));
    };
  };
  run_cases({
      {.what = "before the first line of every file read: passed over",
       .setup = marked({"TARNWICK.CFG", "a/Files.bbs", "up/Files.bbs", "board.log"}),
       .tail = "-M",
       .status = 0,
       .section = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                   "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
                   "Jane uploaded FOO.ARJ ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "before the index's first line: passed over",
       .setup = marked({"dupes.idx"}),
       .tail = "-C",
       .status = 0,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
                   "Jane uploaded FOO.ARJ ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "before a board-log line that starts with the name: passed over",
       .setup = [bom](Board& b) { b.dir.write("board.log", bom + "FOO.ARJ came\r\n"); },
       .tail = "-C",
       .status = 0,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
                   "FOO.ARJ ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "at the start of a later line: ordinary bytes, so that name is no duplicate",
       .setup =
           [bom](Board& b) { b.dir.write("a/Files.bbs", "BAR.ZIP x\r\n" + bom + "FOO.ZIP y\r\n"); },
       .tail = "-M",
       .status = 0,
       .section = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                   "Processed Upload Area UP/Files.bbs", "End ACT.LOG", ""},
       .report = ""},
  });
}

TEST(Hostile, BinaryGarbage) {
  // Whatever the bytes, the run ends with its End line or with a report, and no file but
  // the log and the index is written.
  std::uint32_t seed = 12345;
  struct Kind {
    bool marks;      // end-of-file marks left in, so that a file may end early
    bool line_ends;  // carriage returns and line feeds left in; without them lines overflow
  };
  auto garbage = [&](std::size_t n, Kind kind) {
    std::string bytes(n, '\0');
    for (char& c : bytes) {
      seed = seed * 1664525u + 1013904223u;
      c = static_cast<char>(seed >> 24);
      if (!kind.marks && c == '\x1a') c = 'x';
      if (!kind.line_ends && (c == '\r' || c == '\n')) c = 'x';
    }
    return bytes;
  };
  const Kind kinds[] = {{true, true}, {false, true}, {false, false}};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    Board board;
    const Kind kind = kinds[round / 2];
    board.dir.write("a/Files.bbs", garbage(300000, kind));
    board.dir.write("up/Files.bbs", garbage(2000, kind));
    board.dir.write("dupes.idx", garbage(100000, kind));
    board.dir.write("board.log", garbage(300000, kind));
    const Ran ran = board.run(round % 2 == 0 ? "-M" : "-C");
    const std::string log = board.section();
    EXPECT_TRUE(log.starts_with("<stamp>Begin ACT.LOG\r\n")) << log;
    EXPECT_TRUE(log.ends_with("\r\n"));
    const std::string end = "<stamp>End ACT.LOG\r\n\r\n";
    const bool ended = log.ends_with(end);
    const bool reported =
        ran.out.find(" in line No line number in module TARNWICK at address ") != std::string::npos;
    EXPECT_TRUE(ended != reported) << ran.out;
    // The status follows from how the section ends: the trap's line before the End line,
    // or a report, is a failed run; an End line after anything else closes a finished scan.
    bool failed = reported;
    if (ended) {
      const std::string_view rest = std::string_view(log).substr(0, log.size() - end.size());
      const std::size_t before = rest.rfind("\r\n", rest.size() - 3);
      const std::string_view closing = before == rest.npos ? rest : rest.substr(before + 2);
      failed = closing.starts_with("<stamp>* Unknown Runtime Error ") ||
               closing.starts_with("<stamp>*Error - Upload Files.bbs exceeds 200 entries");
    }
    EXPECT_EQ(ran.status, failed ? 1 : 0)
        << "the log ends:\n"
        << log.substr(log.size() - std::min<std::size_t>(log.size(), 200));
    EXPECT_EQ(board.written(), std::vector<std::string>{});
  }
}

TEST(Hostile, HundredAreasOnOneListing) {
  Board board(100);
  const Ran ran = board.run("-M");
  EXPECT_EQ(ran.status, 0);
  std::string index;
  std::vector<std::string> expected = {"Begin ACT.LOG"};
  for (int i = 0; i < 100; ++i) {
    index += crlf({"FOO.ZIP", "BAR.ZIP"});
    expected.push_back("Building Index - Used A/Files.bbs");
  }
  expected.push_back("Processed Upload Area UP/Files.bbs");
  for (int i = 0; i < 100; ++i) {
    expected.push_back("Duplicate Upload = FOO");
    expected.push_back("Jane uploaded FOO.ARJ ");
  }
  expected.push_back("End ACT.LOG");
  expected.push_back("");
  EXPECT_EQ(board.dir.read("dupes.idx"), index);
  EXPECT_EQ(board.section(), section(expected));
  EXPECT_EQ(board.written(), std::vector<std::string>{});

  // One more area line is more than the configuration takes; the log is not open yet.
  Board more(101);
  const Ran refused = more.run("-M");
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.ends_with("\r\n" + report("Subscript out of range", 1) + "\r\n"));
  EXPECT_EQ(more.section(), "");
  EXPECT_EQ(more.written(), std::vector<std::string>{});
}

// A folder for files of gigabytes that are mostly holes. On a memory file system reading
// a hole costs next to nothing; on a disk it fills the page cache with zeros first.
struct SparseDir {
  std::string root;
#ifdef _WIN32
  SparseDir() {
    root = owned.root;
  }
  ScratchDir owned;  // Windows marks the files themselves sparse, wherever they are
#else
  SparseDir() {
    std::string pattern =
        (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        "tarnwick-sparse-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) root = pattern;
  }
  ~SparseDir() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
#endif
};

TEST(Hostile, BoardLogOfGigabytes) {
  // Sparse, so it takes no room; between its first and last lines it is all NUL bytes,
  // which the line rules drop.
  SparseDir sparse;
  ASSERT_FALSE(sparse.root.empty());
  const std::string path = sparse.root + "/board.log";
  std::ofstream(path, std::ios::binary) << "Jane uploaded FOO.ARJ first\r\n";
#ifdef _WIN32
  {
    // Without the sparse mark, NTFS would write zeros up to the end when text is added.
    const HANDLE h = CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
    CloseHandle(h);
  }
  fs::resize_file(path, std::uintmax_t{4} << 30);
#else
  ASSERT_EQ(::truncate(path.c_str(), off_t{4} << 30), 0);
#endif
  const std::string last = "\r\nBob fetched FOO.ARJ last\r\n";
  std::ofstream(path, std::ios::binary | std::ios::app) << last;
  Board board;
  board.dir.write("TARNWICK.CFG", board.dir.read("TARNWICK.CFG") + "MAX_LOG " + path + "\r\n");
  const Ran ran = board.run("-C");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(board.section(), section({"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs",
                                      "Duplicate Upload = FOO", "Jane uploaded FOO.ARJ ",
                                      "Bob fetched FOO.ARJ ", "End ACT.LOG", ""}));
  EXPECT_EQ(board.written(), std::vector<std::string>{});
  EXPECT_EQ(fs::file_size(path), (std::uintmax_t{4} << 30) + last.size()) << "board log unchanged";
  expect_bounded_memory(ran, board.parent_peak_kib);
}

TEST(Hostile, NameInEveryLineOfTheBoardLog) {
  // More excerpts than are ever held in memory, for a name reported twice; far more where
  // the memory is measured.
  const int lines = kSanitized ? 45000 : 150000;
  Board board;
  auto line = [](int i) {
    return std::string(190, '0') + std::to_string(100000 + i) + "-FOO.ARJ done\r\n";
  };
  write_lines(board.dir, "board.log", lines, line);
  board.dir.write("dupes.idx", crlf({"FOO.ZIP", "BAR.ZIP", "FOO.LZH"}));
  const Ran ran = board.run("-C");
  expect_bounded_memory(ran, board.parent_peak_kib);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(board.written(), std::vector<std::string>{});

  const std::string log = board.section();
  std::size_t at = 0;
  auto next_line = [&] {
    const std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) return std::string("(the log ends)");
    std::string text = log.substr(at, end - at);
    at = end + 2;
    return text;
  };
  EXPECT_EQ(next_line(), "<stamp>Begin ACT.LOG");
  EXPECT_EQ(next_line(), "<stamp>Processed Upload Area UP/Files.bbs");
  int wrong = 0;
  for (int report = 0; report < 2; ++report) {
    EXPECT_EQ(next_line(), "<stamp>Duplicate Upload = FOO");
    for (int i = 0; i < lines; ++i) {
      const std::string expected = line(i);
      if (next_line() != "<stamp>" + expected.substr(0, expected.find(' ') + 1)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "excerpts missing or out of order";
  EXPECT_EQ(next_line(), "<stamp>End ACT.LOG");
  EXPECT_EQ(next_line(), "");
  EXPECT_EQ(at, log.size());
}

TEST(RealConditions, DiskFull) {
  // The full device is one of the board's own, so that a run that replaced it, as it
  // replaces an index, would change only the board. Whether one can be made is tried first.
  using testing::SystemDevice;
  if (const std::string why =
          testing::make_own_device(ScratchDir().path("full"), SystemDevice::full);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  auto full_device = [](Board& b) {
    ASSERT_EQ(testing::make_own_device(b.dir.path("full"), SystemDevice::full), "");
  };
  run_cases({
      {.what = "activity log on a full disk: the report once the log is closed",
       .setup =
           [&](Board& b) {
             full_device(b);
             b.dir.write("TARNWICK.CFG", crlf({"UPLOAD_AREA up/", "DUP_LOG full",
                                               "FILE_INDEX dupes.idx", "MAX_LOG board.log"}));
           },
       .tail = "-C",
       .status = 1,
       .section = {},
       .report = report("Disk full", 5)},
      {.what = "index on a full disk: the trap's line",
       .setup =
           [&](Board& b) {
             full_device(b);
             b.dir.write("TARNWICK.CFG", crlf({"FILE_AREA a/", "UPLOAD_AREA up/", "DUP_LOG act.log",
                                               "FILE_INDEX full"}));
           },
       .tail = "-M",
       .status = 1,
       .section = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                   "* Unknown Runtime Error  61 ", "End ACT.LOG", ""},
       .report = ""},
  });
}

TEST(RealConditions, ActivityLogCutOffInMidLine) {
  // As a full disk leaves it: the next section starts on a line of its own, so its Begin
  // line is found where every Begin line is.
  const std::string cut = kEarlier + "11-30-2026 09:00:02: Dupl";
  const std::vector<std::string> check = {"Dupl",
                                          "Begin ACT.LOG",
                                          "Processed Upload Area UP/Files.bbs",
                                          "Duplicate Upload = FOO",
                                          "Jane uploaded FOO.ARJ ",
                                          "End ACT.LOG",
                                          ""};
  run_cases({
      {.what = "cut after its stamp",
       .setup = [&](Board& b) { b.dir.write("act.log", cut); },
       .tail = "-C",
       .status = 0,
       .section = check,
       .report = ""},
      {.what = "and an end-of-file mark after the cut",
       .setup = [&](Board& b) { b.dir.write("act.log", cut + "\x1a"); },
       .tail = "-C",
       .status = 0,
       .section = check,
       .report = ""},
  });
}

// Windows' devices have names of their own, tried in platform_win32_test.cc.
#ifndef _WIN32
TEST(RealConditions, DeviceWhereAFileToReadShouldBe) {
  // The zero device is only ever read; the null device is written as the index, and then
  // read.
  using testing::SystemDevice;
  auto device = [](const std::string& name, SystemDevice like) {
    return [name, like](Board& b) {
      fs::remove(b.dir.path(name));
      ASSERT_EQ(testing::make_own_device(b.dir.path(name), like), "");
    };
  };
  auto zero = [&](const std::string& name) { return device(name, SystemDevice::zero); };
  const std::string why = ": it is a device, not a file [75 Path/File access error]";
  run_refusals({
      {.what = "configuration",
       .setup = zero("TARNWICK.CFG"),
       .tail = "-C",
       .section = {},
       .report = report("Path/File access error", 1),
       .diagnostic =
           "cannot open the configuration \"TARNWICK.CFG\" (./TARNWICK.CFG) for reading" + why},
      {.what = "area listing",
       .setup = zero("a/Files.bbs"),
       .tail = "-M",
       .section = {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
       .report = "",
       .diagnostic =
           "cannot open the listing of area A/ \"A/Files.bbs\" (./a/Files.bbs) for reading" + why},
      {.what = "upload listing",
       .setup = zero("up/Files.bbs"),
       .tail = "-C",
       .section = {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
       .report = "",
       .diagnostic =
           "cannot open the upload listing \"UP/Files.bbs\" (./up/Files.bbs) for reading" + why},
      {.what = "index",
       .setup = zero("dupes.idx"),
       .tail = "-C",
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs"},
       .report = report("Path/File access error", 5),
       .diagnostic = "cannot open the index \"DUPES.IDX\" (./dupes.idx) for reading" + why},
      {.what = "board log",
       .setup = zero("board.log"),
       .tail = "-C",
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs"},
       .report = report("Path/File access error", 5),
       .diagnostic = "cannot open the board log \"BOARD.LOG\" (./board.log) for reading" + why},
      {.what = "index written to the null device, as ever, and refused as it is read",
       .setup =
           [&](Board& b) {
             device("null", SystemDevice::null)(b);
             b.dir.write("TARNWICK.CFG", crlf({"FILE_AREA a/", "UPLOAD_AREA up/", "FILE_INDEX null",
                                               "DUP_LOG act.log", "MAX_LOG board.log"}));
           },
       .tail = "-M",
       .section = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                   "Processed Upload Area UP/Files.bbs"},
       .report = report("Path/File access error", 5),
       .diagnostic = "cannot open the index \"NULL\" (./null) for reading" + why},
  });
}
#endif

TEST(RealConditions, UnreadableIsNotMissing) {
  {
    ScratchDir probe;
    probe.write("x", "");
    if (const std::string why = testing::deny_reading(probe, "x"); !why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  auto deny = [](const std::string& name) {
    return [name](Board& b) { ASSERT_EQ(testing::deny_reading(b.dir, name), ""); };
  };
  const std::string why = ": Permission denied [75 Path/File access error]";
  const std::string area_listing =
      "cannot open the listing of area A/ \"A/Files.bbs\" (./a/Files.bbs) for reading" + why;
  run_refusals(
      {
          {.what = "configuration",
           .setup = deny("TARNWICK.CFG"),
           .tail = "-C",
           .section = {},
           .report = report("Path/File access error", 1),
           .diagnostic =
               "cannot open the configuration \"TARNWICK.CFG\" (./TARNWICK.CFG) for reading" + why},
          {.what = "area listing: the build fails",
           .setup = deny("a/Files.bbs"),
           .tail = "-M",
           .section = {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
           .report = "",
           .diagnostic = area_listing},
          {.what = "area folder that may not be searched: its listing may be there",
           .setup = deny("a"),
           .tail = "-M",
           .section = {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
           .report = "",
           .diagnostic = area_listing},
          {.what = "upload listing",
           .setup = deny("up/Files.bbs"),
           .tail = "-C",
           .section = {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
           .report = "",
           .diagnostic =
               "cannot open the upload listing \"UP/Files.bbs\" (./up/Files.bbs) for reading" +
               why},
          {.what = "index",
           .setup = deny("dupes.idx"),
           .tail = "-C",
           .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs"},
           .report = report("Path/File access error", 5),
           .diagnostic = "cannot open the index \"DUPES.IDX\" (./dupes.idx) for reading" + why},
          {.what = "board log",
           .setup = deny("board.log"),
           .tail = "-C",
           .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs"},
           .report = report("Path/File access error", 5),
           .diagnostic = "cannot open the board log \"BOARD.LOG\" (./board.log) for reading" + why},
      },
      true);
}

TEST(RealConditions, DirectoryWhereAFileShouldBe) {
  auto folder = [](const std::string& name) {
    return [name](Board& b) {
      fs::remove(b.dir.path(name));
      b.dir.make_dir(name);
    };
  };
  run_cases({
      {.what = "configuration",
       .setup = folder("TARNWICK.CFG"),
       .tail = "-C",
       .status = 1,
       .section = {},
       .report = ""},
      {.what = "activity log",
       .setup = folder("act.log"),
       .tail = "-C",
       .status = 1,
       .section = {},
       .report = report("Path/File access error", 2)},
      {.what = "index, written",
       .setup = folder("dupes.idx"),
       .tail = "-M",
       .status = 1,
       .section = {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
       .report = ""},
      {.what = "index, read",
       .setup = folder("dupes.idx"),
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs",
                   "*Index DUPES.IDX not found - Tarnwick terminated", "End ACT.LOG", ""},
       .report = ""},
      {.what = "area listing: as if missing",
       .setup = folder("a/Files.bbs"),
       .tail = "-M",
       .status = 0,
       .section = {"Begin ACT.LOG", "*Can't find A/Files.bbs Continuing..",
                   "Processed Upload Area UP/Files.bbs", "End ACT.LOG", ""},
       .report = ""},
      {.what = "upload listing: as if missing",
       .setup = folder("up/Files.bbs"),
       .tail = "-C",
       .status = 1,
       .section = {"Begin ACT.LOG", "*Upload UP/Files.bbs not found - Tarnwick terminated",
                   "End ACT.LOG", ""},
       .report = ""},
      {.what = "board log: as if missing",
       .setup = folder("board.log"),
       .tail = "-C",
       .status = 0,
       .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs",
                   "*Can't find BOARD.LOG Continuing..", "Duplicate Upload = FOO", "End ACT.LOG",
                   ""},
       .report = ""},
      {.what = "not a directory in the middle of a path",
       .setup =
           [](Board& b) {
             b.dir.write("TARNWICK.CFG",
                         b.dir.read("TARNWICK.CFG") + "DUP_LOG board.log/act.log\r\n");
           },
       .tail = "-C",
       .status = 1,
       .section = {},
       .report = report("Path not found", 2)},
  });
}

TEST(RealConditions, ReadErrorInTheBoardLog) {
  SKIP_ON_WINDOWS("Windows has no file that opens and then fails every read, as /proc/self/mem");
  // Reading a process's own memory at offset 0, which nothing maps, fails with an I/O error.
  run_cases({{.what = "board log unreadable",
              .setup =
                  [](Board& b) {
                    b.dir.write("TARNWICK.CFG",
                                b.dir.read("TARNWICK.CFG") + "MAX_LOG /proc/self/mem\r\n");
                  },
              .tail = "-C",
              .status = 1,
              .section = {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs",
                          "Duplicate Upload = FOO"},
              .report = report("Path/File access error", 5)}});
}

#ifndef _WIN32
TEST(RealConditions, StandardOutputWhoseReaderHasGone) {
  // As in `tarnwick -C | head -1`: the screen's copy is lost, the run and its log are not.
  // The default action of SIGPIPE would end the program at its first write.
  Board board;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  std::string program = TARNWICK_BINARY, mode = "-C";
  char* argv[] = {program.data(), mode.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(ends[1], 1) < 0) ::_exit(126);
    if (::chdir(board.dir.root.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(ends[1]);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(testing::wait_for_exit(pid, std::chrono::seconds(20)), 0);
  EXPECT_EQ(board.section(),
            section({"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs",
                     "Duplicate Upload = FOO", "Jane uploaded FOO.ARJ ", "End ACT.LOG", ""}));
}
#endif

}  // namespace
}  // namespace tarnwick
