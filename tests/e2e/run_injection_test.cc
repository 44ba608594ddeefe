// Whole runs in which the platform refuses something: a file that cannot be opened, a read
// or write error in the middle of a file, a file gone between the test and the open. Each
// run ends with the message for that failure, exit status 1, the activity log's earlier
// sections kept, and no file written but the activity log and the index.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/driver.h"
#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::kEarlier;
using testing::report;
using testing::ScratchDir;
using testing::snapshot;

constexpr const char* kStamp = "12-22-2026 10:00:00: ";

// The lines of a section: each message stamped; the empty line that closes a section is not.
std::vector<std::string> stamped(const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const std::string& m : messages)
    lines.push_back(m.empty() ? m : kStamp + m);
  return lines;
}

// Lines of a listing or index that fill more than one read block.
std::string many_lines(const std::string& prefix, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += prefix + std::to_string(10000 + i) + ".ZIP  filler line of text\r\n";
  return bytes;
}

// A small board: two areas, an upload area with one duplicate, a board log that mentions
// it, an activity log with an earlier section and an index from an earlier run.
void write_board(const ScratchDir& dir) {
  dir.write("TARNWICK.CFG", crlf({"FILE_AREA a/", "FILE_AREA b/", "UPLOAD_AREA up/",
                                  "FILE_INDEX dupes.idx", "DUP_LOG act.log", "MAX_LOG board.log"}));
  dir.write("a/Files.bbs", crlf({"FOO.ZIP  Foo game", "BAR.ARJ  Bar tool"}));
  dir.write("b/Files.bbs", crlf({"BAZ.ZIP  Baz"}));
  dir.write("up/Files.bbs", crlf({"FOO.ZIP  new foo", "NEW.ZIP  new"}));
  dir.write("board.log", crlf({"Jane uploaded FOO.ZIP today", "nothing here"}));
  dir.write("act.log", kEarlier);
  dir.write("dupes.idx", crlf({"OLD.ZIP"}));
}

// How many of the diagnostic's lines tell of a failure, not of a likely mistake.
int failure_lines(const std::vector<std::string>& lines) {
  int failures = 0;
  for (const std::string& line : lines) {
    if (line.starts_with("tarnwick: ") && !line.starts_with("tarnwick: warning: ")) ++failures;
  }
  return failures;
}

Injection injection(InjectionKind kind, std::string file, std::uint64_t after = 0, int error = 0) {
  Injection f;
  f.kind = kind;
  f.file = std::move(file);
  f.after = after;
  f.error = error;
  return f;
}

struct Case {
  const char* what;
  const char* tail;                              // the command line
  std::function<void(const ScratchDir&)> setup;  // changes to the board, or nothing
  Injection injection;
  std::vector<std::string> section;  // the activity log after its earlier sections
  std::string report;                // the untrapped-failure report, or empty
  std::string index;                 // the index afterwards; "-" when it is not checked
};

TEST(RunInjected, EveryFailureEndsTheRunAsItShould) {
  const std::string index_before = crlf({"OLD.ZIP"});
  const std::string new_index = crlf({"FOO.ZIP", "BAR.ARJ", "BAZ.ZIP"});
  const std::vector<std::string> built = {"Begin ACT.LOG", "Building Index - Used A/Files.bbs",
                                          "Building Index - Used B/Files.bbs"};
  auto with = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  // Areas whose "Building Index" lines fill the log's buffer before the build is done.
  auto long_log_lines = [](const ScratchDir& d) {
    const std::string prefix = "FILE_AREA " + std::string(30000, 'X');
    d.write("TARNWICK.CFG", crlf({prefix + "1/", prefix + "2/", prefix + "3/", "UPLOAD_AREA up/",
                                  "FILE_INDEX dupes.idx", "DUP_LOG act.log"}));
  };
  const Case cases[] = {
      {"configuration unreadable",
       " -M",
       {},
       injection(InjectionKind::fail_read, "TARNWICK.CFG", 0, EIO),
       {},
       report("Path/File access error", 1),
       index_before},
      {"configuration gone at its opening",
       " -M",
       {},
       injection(InjectionKind::vanish, "TARNWICK.CFG"),
       {},
       report("File not found", 1),
       index_before},
      {"activity log refused",
       " -M",
       {},
       injection(InjectionKind::refuse_open, "act.log", 0, EACCES),
       {},
       report("Path/File access error", 2),
       index_before},
      {"activity log, no descriptor left",
       " -M",
       {},
       injection(InjectionKind::refuse_open, "act.log", 0, EMFILE),
       {},
       report("Too many files", 2),
       index_before},
      {"disk fills as the activity log is closed",
       " -M",
       {},
       injection(InjectionKind::fail_write, "act.log", 0, ENOSPC),
       {},
       report("Disk full", 5),
       new_index},
      {"disk fills while the index is built: log closed, nowhere to write",
       " -M",
       long_log_lines,
       injection(InjectionKind::fail_write, "act.log", 0, ENOSPC),
       {},
       report("Disk full", 3),
       index_before},
      {"log write error while the index is built: the handler's own close fails",
       " -M",
       long_log_lines,
       injection(InjectionKind::fail_write, "act.log", 0, EIO),
       {},
       report("Path/File access error", 3),
       index_before},
      {"activity log cannot be closed",
       " -C",
       [](const ScratchDir& d) { d.write("dupes.idx", crlf({"FOO.ZIP"})); },
       injection(InjectionKind::fail_close, "act.log", 0, EIO),
       {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
        "Jane uploaded FOO.ZIP ", "End ACT.LOG", ""},
       report("Path/File access error", 5),
       crlf({"FOO.ZIP"})},
      {"disk fills as the index is closed",
       " -M",
       {},
       injection(InjectionKind::fail_write, "dupes.idx", 5, ENOSPC),
       with(built, {"* Unknown Runtime Error  61 ", "End ACT.LOG", ""}),
       "",
       index_before},
      {"disk fills in the middle of the index",
       " -M",
       [](const ScratchDir& d) { d.write("a/Files.bbs", many_lines("FILE", 6000)); },
       injection(InjectionKind::fail_write, "dupes.idx", 1000, ENOSPC),
       {"Begin ACT.LOG", "* Unknown Runtime Error  61 ", "End ACT.LOG", ""},
       "",
       index_before},
      {"new index not on the disk: it takes the old one's place only once it is",
       " -M",
       {},
       injection(InjectionKind::fail_sync, "dupes.idx", 0, EIO),
       with(built, {"* Unknown Runtime Error  75 ", "End ACT.LOG", ""}),
       "",
       index_before},
      {"index refused",
       " -M",
       {},
       injection(InjectionKind::refuse_open, "dupes.idx", 0, EACCES),
       {"Begin ACT.LOG", "* Unknown Runtime Error  75 ", "End ACT.LOG", ""},
       "",
       index_before},
      {"area listing unreadable",
       " -M",
       {},
       injection(InjectionKind::fail_read, "b/Files.bbs", 0, EIO),
       {"Begin ACT.LOG", "Building Index - Used A/Files.bbs", "* Unknown Runtime Error  75 ",
        "End ACT.LOG", ""},
       "",
       index_before},
      {"area listing locked",
       " -M",
       {},
       injection(InjectionKind::refuse_open, "b/Files.bbs", 0, EAGAIN),
       {"Begin ACT.LOG", "Building Index - Used A/Files.bbs", "* Unknown Runtime Error  70 ",
        "End ACT.LOG", ""},
       "",
       index_before},
      {"area listing gone at its opening",
       " -M",
       {},
       injection(InjectionKind::vanish, "b/Files.bbs"),
       {"Begin ACT.LOG", "Building Index - Used A/Files.bbs", "* Unknown Runtime Error  53 ",
        "End ACT.LOG", ""},
       "",
       index_before},
      {"upload listing unreadable: its first line is under the trap",
       " -M",
       {},
       injection(InjectionKind::fail_read, "up/Files.bbs", 0, EIO),
       with(built, {"* Unknown Runtime Error  75 ", "End ACT.LOG", ""}),
       "",
       new_index},
      {"upload listing gone at its opening",
       " -M",
       {},
       injection(InjectionKind::vanish, "up/Files.bbs"),
       with(built, {"* Unknown Runtime Error  53 ", "End ACT.LOG", ""}),
       "",
       new_index},
      {"upload listing read error after its first line: no trap", " -M",
       [](const ScratchDir& d) {
         d.write("up/Files.bbs", "FOO.ZIP  new foo\r\n" + many_lines("-", 3000));
       },
       injection(InjectionKind::fail_read, "up/Files.bbs", kFileBufferSize + 10, EIO), built,
       report("Path/File access error", 4), new_index},
      {"index gone at its opening",
       " -C",
       {},
       injection(InjectionKind::vanish, "dupes.idx"),
       {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs"},
       report("File not found", 5),
       "-"},
      {"index read error in the middle",
       " -C",
       [](const ScratchDir& d) { d.write("dupes.idx", "FOO.ZIP\r\n" + many_lines("OTHER", 3000)); },
       injection(InjectionKind::fail_read, "dupes.idx", kFileBufferSize + 10, EIO),
       {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
        "Jane uploaded FOO.ZIP "},
       report("Path/File access error", 5),
       "-"},
      {"board log gone at its opening",
       " -C",
       {},
       injection(InjectionKind::vanish, "board.log"),
       {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs"},
       report("File not found", 5),
       index_before},
      {"board log unreadable",
       " -C",
       [](const ScratchDir& d) { d.write("dupes.idx", crlf({"FOO.ZIP"})); },
       injection(InjectionKind::fail_read, "board.log", 0, EIO),
       {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO"},
       report("Path/File access error", 5),
       crlf({"FOO.ZIP"})},
      {"board log read error in the middle: the excerpts before it are kept",
       " -C",
       [](const ScratchDir& d) {
         d.write("dupes.idx", crlf({"FOO.ZIP"}));
         d.write("board.log",
                 "Jane uploaded FOO.ZIP today\r\n" + many_lines("x", 3000) + "late FOO.ZIP\r\n");
       },
       injection(InjectionKind::fail_read, "board.log", kFileBufferSize + 10, EAGAIN),
       {"Begin ACT.LOG", "Processed Upload Area UP/Files.bbs", "Duplicate Upload = FOO",
        "Jane uploaded FOO.ZIP "},
       report("Permission denied", 5),
       crlf({"FOO.ZIP"})},
  };
  const std::string cwd = fs::current_path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_board(dir);
    if (c.setup) c.setup(dir);
    std::map<std::string, std::string> before = snapshot(dir);
    if (c.injection.kind == InjectionKind::vanish) before.erase(c.injection.file);

    const InjectionPlan plan{{c.injection}};
    tarnwick::Run run;
    run.files.injections = &plan;
    run.display.kind = DisplayKind::stream;  // kept in run.display.stream.pending
    run.log.clock = [] { return ClockReading{2026, 12, 22, 10, 0, 0, 0}; };
    fs::current_path(dir.root);
    const int status = run_program(run, c.tail);
    fs::current_path(cwd);
    EXPECT_EQ(status, kExitFailed);
    EXPECT_EQ(free_handle(run.files), 1) << "every file closed";

    std::map<std::string, std::string> after = snapshot(dir);
    const std::string log = after["act.log"];
    ASSERT_EQ(log.substr(0, kEarlier.size()), kEarlier) << "earlier sections kept";
    const bool disk_took_part = c.injection.kind == InjectionKind::fail_write;
    if (disk_took_part && c.injection.file == "act.log") {
      // The disk took `after` bytes of the new section, and not one more.
      EXPECT_EQ(log.size(), kEarlier.size() + c.injection.after);
    } else {
      EXPECT_EQ(log.substr(kEarlier.size()), crlf(stamped(c.section)));
    }
    if (c.index != "-") {
      EXPECT_EQ(after["dupes.idx"], c.index);
    }

    const std::string& out = run.display.stream.pending;
    if (c.report.empty()) {
      EXPECT_TRUE(out.ends_with(std::string(kStamp) + "End ACT.LOG\r\n")) << out;
    } else {
      EXPECT_TRUE(out.ends_with("\r\n" + c.report + "\r\n")) << out;
    }
    for (const char* name : {"act.log", "dupes.idx"}) {
      before.erase(name);
      after.erase(name);
    }
    EXPECT_EQ(after, before) << "no other file written";
    EXPECT_EQ(failure_lines(run.diagnostics.held), 1) << "one diagnostic tells of the failure";
  }
}

// The capacity line is the trap handler's line: a write error on the log as it is written
// ends the run with the untrapped-failure report, not with the handler run a second time
// for that error. The error is one that leaves the log open, so that the trap could log
// it if it were taken again.
TEST(RunInjected, LogWriteErrorAsTheCapacityLineIsWritten) {
  ScratchDir dir;
  write_board(dir);
  // Two missing areas of long names fill the log's buffer but for a few bytes, so that it
  // is written out, and refused, in the middle of the capacity line.
  const std::size_t before_capacity_line = kFileBufferSize - 30;
  const std::size_t begin_line =
      std::string(kStamp).size() + std::string("Begin ACT.LOG\r\n").size();
  const std::size_t area_line_bytes =
      std::string(kStamp).size() + std::string("*Can't find Files.bbs Continuing..\r\n").size();
  const std::size_t prefix = (before_capacity_line - begin_line) / 2 - area_line_bytes;
  ASSERT_EQ(begin_line + 2 * (area_line_bytes + prefix), before_capacity_line);
  dir.write("TARNWICK.CFG",
            crlf({"FILE_AREA " + std::string(prefix - 2, 'X') + "1/",
                  "FILE_AREA " + std::string(prefix - 2, 'X') + "2/", "UPLOAD_AREA up/",
                  "FILE_INDEX dupes.idx", "DUP_LOG act.log", "MAX_UPLOADS 1"}));
  const InjectionPlan plan{{injection(InjectionKind::fail_write, "act.log", 0, EIO)}};
  tarnwick::Run run;
  run.files.injections = &plan;
  run.display.kind = DisplayKind::stream;
  run.log.clock = [] { return ClockReading{2026, 12, 22, 10, 0, 0, 0}; };
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir.root);
  const int status = run_program(run, " -M");
  fs::current_path(cwd);

  EXPECT_EQ(status, kExitFailed);
  EXPECT_EQ(free_handle(run.files), 1) << "every file closed";
  EXPECT_EQ(dir.read("act.log"), kEarlier) << "the log took nothing of the section";
  const std::string& out = run.display.stream.pending;
  EXPECT_TRUE(out.ends_with("\r\n" + report("Path/File access error", 4) + "\r\n")) << out;
  for (const char* handler_line : {"Unknown Runtime Error", "End ACT.LOG"}) {
    EXPECT_EQ(out.find(handler_line), std::string::npos) << handler_line;
  }
  EXPECT_EQ(failure_lines(run.diagnostics.held), 1);
  EXPECT_TRUE(run.diagnostics.held.back().starts_with("tarnwick: cannot write the activity log"))
      << run.diagnostics.held.back();
}

// With a keyboard the report is followed by the key prompt. The console is a stream here
// so that the prompt's bytes can be compared; standard input is no terminal, so the wait
// for the key ends at once.
TEST(RunInjected, ReportThenTheKeyPrompt) {
  ScratchDir dir;
  write_board(dir);
  const InjectionPlan plan{{injection(InjectionKind::fail_read, "TARNWICK.CFG", 0, EIO)}};
  tarnwick::Run run;
  run.files.injections = &plan;
  run.display.kind = DisplayKind::stream;
  run.keyboard = true;
#ifdef _WIN32
  run.input_fd = ::open("NUL", O_RDONLY);  // a character device, but no console
#else
  run.input_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
#endif
  ASSERT_GE(run.input_fd, 0);
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir.root);
  const int status = run_program(run, " -M");
  fs::current_path(cwd);
  ::close(run.input_fd);
  EXPECT_EQ(status, kExitFailed);
  EXPECT_EQ(run.display.stream.pending, testing::stream_banner() + "\r\n" +
                                            report("Path/File access error", 1) + "\r\n\r\n" +
                                            std::string(testing::kKeyPrompt) + "\r\n");
}

}  // namespace
}  // namespace tarnwick
