// Text files under the platform's refusals: every failure path of opening, reading,
// writing, rewinding and closing, driven by injections armed on chosen files, or by the real
// condition where the machine has one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "io/platform.h"
#include "io/run_error.h"
#include "io/text_file.h"
#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::error_of;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

struct InjectionTest : ::testing::Test {
  ScratchDir dir;
  InjectionPlan plan;
  OpenFiles files;
  InjectionTest() { files.injections = &plan; }
  ~InjectionTest() override {
    try {
      close_all(files);
    } catch (const RunError&) {
    }
  }

  void arm(Injection injection) { plan.injections = {std::move(injection)}; }

  FileHandle open(const std::string& name, OpenMode mode) {
    const FileHandle h = free_handle(files);
    open_file(files, dir.path(name), h, mode);
    return h;
  }

  Lines lines_of(const std::string& name) {
    const FileHandle h = open(name, OpenMode::reading);
    Lines lines;
    for_each_line(files, h, [&](const std::string& line) { lines.push_back(line); });
    close_file(files, h);
    return lines;
  }
};

TEST_F(InjectionTest, OpenRefusalsBecomeCodes) {
  struct Case {
    int error;
    int reading, writing, appending;
  } cases[] = {
      {EACCES, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
      {EPERM, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
      {EROFS, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
      {EISDIR, kPathFileAccessError, kPathFileAccessError, kPathFileAccessError},
      {EAGAIN, kPermissionDenied, kPermissionDenied, kPermissionDenied},
      {ETXTBSY, kPermissionDenied, kPermissionDenied, kPermissionDenied},
      {ENAMETOOLONG, kBadFileName, kBadFileName, kBadFileName},
      {ENOMEM, kOutOfMemory, kOutOfMemory, kOutOfMemory},
      {ENOTDIR, kPathNotFound, kPathNotFound, kPathNotFound},
      {ENOENT, kFileNotFound, kPathNotFound, kPathNotFound},
      {ENOSPC, kFileNotFound, kTooManyFiles, kTooManyFiles},
#ifdef EDQUOT  // not among Windows' errno values
      {EDQUOT, kFileNotFound, kTooManyFiles, kTooManyFiles},
#endif
      {EMFILE, kFileNotFound, kTooManyFiles, kTooManyFiles},
      {ENFILE, kFileNotFound, kTooManyFiles, kTooManyFiles},
      {ELOOP, kFileNotFound, kTooManyFiles, kPathFileAccessError},
  };
  dir.write("f", "old\r\n");
  for (const Case& c : cases) {
    arm({InjectionKind::refuse_open, "f", 0, c.error, {}});
    const std::pair<OpenMode, int> modes[] = {{OpenMode::reading, c.reading},
                                              {OpenMode::writing, c.writing},
                                              {OpenMode::appending, c.appending}};
    for (const auto& [mode, code] : modes) {
      const OpenMode m = mode;
      EXPECT_EQ(error_of([&] { open("f", m); }), code)
          << "errno " << c.error << ", mode " << static_cast<int>(mode);
      EXPECT_EQ(free_handle(files), 1);
    }
  }
  EXPECT_EQ(dir.read("f"), "old\r\n");  // a refused open for writing empties nothing
}

TEST_F(InjectionTest, FileGoneBetweenTestAndOpen) {
  dir.write("listing", "FOO.ZIP\r\n");
  arm({InjectionKind::vanish, "listing", 0, 0, {}});
  ASSERT_TRUE(file_exists(files, dir.path("listing")));
  EXPECT_EQ(error_of([&] { open("listing", OpenMode::reading); }), kFileNotFound);
  EXPECT_FALSE(dir.exists("listing"));
  EXPECT_EQ(free_handle(files), 1);
}

TEST_F(InjectionTest, ReadErrorsKeepTheFileOpen) {
  // More than one block, so that lines come before the failing read.
  std::string bytes;
  Lines before;
  while (bytes.size() < kFileBufferSize + 100) {
    before.push_back("line " + std::to_string(before.size()));
    bytes += before.back() + "\r\n";
  }
  dir.write("board.log", bytes);
  struct Case {
    int error, code;
    std::uint64_t after;
  } cases[] = {
      {EIO, kPathFileAccessError, 0},
      {EAGAIN, kPermissionDenied, 0},
      {ENOMEM, kOutOfMemory, 0},
      {EIO, kPathFileAccessError, kFileBufferSize + 10},
  };
  for (const Case& c : cases) {
    arm({InjectionKind::fail_read, "board.log", c.after, c.error, {}});
    const FileHandle h = open("board.log", OpenMode::reading);
    Lines got;
    const int code = error_of([&] {
      for (;;)
        got.push_back(read_line(files, h));
    });
    EXPECT_EQ(code, c.code) << c.error;
    // Every line that came whole before the failure is as written.
    ASSERT_LE(got.size(), before.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], before[i]);
    EXPECT_EQ(got.empty(), c.after == 0);
    EXPECT_TRUE(is_open(files, h)) << c.error;
    EXPECT_EQ(error_of([&] { at_end(files, h); }), c.code) << "at_end, " << c.error;
    close_file(files, h);
  }
}

TEST_F(InjectionTest, DiskFillingWhileWriting) {
  for (const OpenMode mode : {OpenMode::writing, OpenMode::appending}) {
    dir.write("index", "");
    arm({InjectionKind::fail_write, "index", 100, ENOSPC, {}});
    const FileHandle h = open("index", mode);
    const std::string block(kFileBufferSize, 'x');
    // The buffer reaches the platform when it is full: the failure shows at the next write.
    EXPECT_EQ(error_of([&] {
                write_text(files, h, block);
                write_text(files, h, "y");
              }),
              kDiskFull);
    EXPECT_FALSE(is_open(files, h));
    EXPECT_EQ(error_of([&] { write_text(files, h, "z"); }), kBadFileNameOrNumber);
    EXPECT_EQ(dir.read("index"), std::string(100, 'x'));
  }
}

TEST_F(InjectionTest, WriteErrorsAtClose) {
  struct Case {
    int error, code;
  } cases[] = {
      {ENOSPC, kDiskFull},
#ifdef EDQUOT  // not among Windows' errno values
      {EDQUOT, kDiskFull},
#endif
      {EFBIG, kDiskFull},  {EIO, kPathFileAccessError}, {EAGAIN, kPermissionDenied},
  };
  for (const Case& c : cases) {
    dir.write("log", "earlier\r\n");
    arm({InjectionKind::fail_write, "log", 4, c.error, {}});
    const FileHandle h = open("log", OpenMode::appending);
    write_line(files, h, "stamped line");
    EXPECT_EQ(error_of([&] { close_file(files, h); }), c.code) << c.error;
    EXPECT_FALSE(is_open(files, h));
    EXPECT_EQ(dir.read("log"), "earlier\r\nstam") << c.error;
  }
}

TEST_F(InjectionTest, OtherWriteErrorsKeepTheFileOpen) {
  arm({InjectionKind::fail_write, "log", 0, EIO, {}});
  const FileHandle h = open("log", OpenMode::writing);
  EXPECT_EQ(error_of([&] { write_text(files, h, std::string(kFileBufferSize + 1, 'x')); }),
            kPathFileAccessError);
  EXPECT_TRUE(is_open(files, h));
  write_line(files, h, "more");
  EXPECT_EQ(error_of([&] { close_file(files, h); }), kPathFileAccessError);
  EXPECT_FALSE(is_open(files, h));
}

TEST_F(InjectionTest, CloseErrors) {
  const std::vector<std::pair<int, ErrorCode>> cases = {
      {EIO, kPathFileAccessError},
      {ENOSPC, kDiskFull},
#ifdef EDQUOT  // not among Windows' errno values
      {EDQUOT, kDiskFull},
#endif
  };
  for (const auto& [error, code] : cases) {
    arm({InjectionKind::fail_close, "log", 0, error, {}});
    const FileHandle h = open("log", OpenMode::writing);
    write_line(files, h, "all of it");
    EXPECT_EQ(error_of([&] { close_file(files, h); }), code) << ::strerror(error);
    EXPECT_FALSE(is_open(files, h));
    EXPECT_EQ(dir.read("log"), "all of it\r\n");  // the text went out before the close failed
  }
  // close_all closes every file and raises the first failure.
  arm({InjectionKind::fail_close, "a", 0, EIO, {}});
  open("a", OpenMode::writing);
  open("b", OpenMode::writing);
  EXPECT_EQ(error_of([&] { close_all(files); }), kPathFileAccessError);
  EXPECT_EQ(free_handle(files), 1);
}

// The end of a file written: the write of its last text, its close, or both refused. The
// failure is the first refusal, with that refusal's own reason; and a file written anew in
// place of an old one leaves the old one as it was, with nothing beside it.
TEST_F(InjectionTest, RefusalsAtTheEndOfAFile) {
  const Injection write_refused{InjectionKind::fail_write, "index", 0, ENOSPC, {}};
  const Injection close_refused{InjectionKind::fail_close, "index", 0, EIO, {}};
  enum class End { closed, committed, buffer_filled };
  const auto fail = [&](End end, std::vector<Injection> armed) {
    dir.write("index", "old\r\n");
    plan.injections = std::move(armed);
    const FileHandle h = free_handle(files);
    RunError failure;
    try {
      if (end == End::committed) {
        open_replacing(files, dir.path("index"), h);
      } else {
        open_file(files, dir.path("index"), h, OpenMode::writing);
      }
      if (end == End::buffer_filled) {
        write_text(files, h, std::string(kFileBufferSize + 1, 'x'));
      } else {
        write_line(files, h, "new");
        end == End::committed ? commit_file(files, h) : close_file(files, h);
      }
    } catch (const RunError& e) {
      failure = e;
    }
    EXPECT_FALSE(is_open(files, h));
    return failure;
  };
  // Each refusal alone, for the reasons the system gives for them.
  const std::string disk_full = fail(End::closed, {write_refused}).reason;
  const std::string io_error = fail(End::closed, {close_refused}).reason;
  ASSERT_NE(disk_full, io_error);

  const struct {
    const char* what;
    End end;
    std::vector<Injection> armed;
    int code;
    FileAction action;
    std::string reason;
  } cases[] = {
      {.what = "closed: write and close",
       .end = End::closed,
       .armed = {write_refused, close_refused},
       .code = kDiskFull,
       .action = FileAction::write,
       .reason = disk_full},
      {.what = "buffer filled: write and the close after it",
       .end = End::buffer_filled,
       .armed = {write_refused, close_refused},
       .code = kDiskFull,
       .action = FileAction::write,
       .reason = disk_full},
      {.what = "committed: write",
       .end = End::committed,
       .armed = {write_refused},
       .code = kDiskFull,
       .action = FileAction::write,
       .reason = disk_full},
      {.what = "committed: close",
       .end = End::committed,
       .armed = {close_refused},
       .code = kPathFileAccessError,
       .action = FileAction::close,
       .reason = io_error},
      {.what = "committed: write and close",
       .end = End::committed,
       .armed = {write_refused, close_refused},
       .code = kDiskFull,
       .action = FileAction::write,
       .reason = disk_full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunError failure = fail(c.end, c.armed);
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.action, c.action);
    EXPECT_EQ(failure.reason, c.reason);
    if (c.end == End::committed) {
      EXPECT_EQ(dir.read("index"), "old\r\n");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.root), fs::directory_iterator{}), 1);
    }
  }
}

// Windows has no FIFO in the file system: its named pipes live under \\.\pipe\, apart
// from the files a configuration names.
#ifndef _WIN32
TEST_F(InjectionTest, RewindOfAPipe) {
  // A FIFO cannot be positioned: a real rewind refusal.
  ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
  const FileHandle h = open("fifo", OpenMode::reading);
  EXPECT_TRUE(at_end(files, h));  // no writer: no data
  EXPECT_EQ(error_of([&] { rewind(files, h); }), kPathFileAccessError);
  EXPECT_TRUE(is_open(files, h));
}
#endif

TEST_F(InjectionTest, LineRulesAcrossAnyBlockBoundary) {
  // The first block is always read whole; what follows it comes in the sizes of the injection.
  std::string dos_block, unix_block;
  while (dos_block.size() < kFileBufferSize) {
    dos_block += std::string(1022, 'f') + "\r\n";
    unix_block += std::string(1023, 'f') + "\n";
  }
  const std::string tails[] = {
      "abc\r\ndef\r\n",
      "abc\rdef\r\r\n\r\n",
      "abc\ndef\r\n\nghi\n\rjkl\r\n",
      std::string("a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0b\r\0\nc",
                  40),
      std::string(40, '\0') + "\r\n" + std::string(100, '\0'),
      "abc\r\n\x1a"
      "def\r\n",
      "abc\r",
  };
  const std::vector<std::size_t> chunkings[] = {{1}, {2}, {3, 1, 7}, {4096}, {5, 64, 1, 1}};
  for (const std::string& first : {dos_block, unix_block}) {
    for (const std::string& tail : tails) {
      dir.write("f", first + tail);
      plan.injections.clear();
      const Lines whole = lines_of("f");
      for (const auto& chunks : chunkings) {
        arm({InjectionKind::short_reads, "f", kFileBufferSize, 0, chunks});
        EXPECT_EQ(lines_of("f"), whole) << "chunks of " << chunks[0] << ", tail " << tail.size();
      }
    }
  }
}

TEST_F(InjectionTest, LongLineAcrossBlocks) {
  // 32,767 bytes make a line; one more is refused with code 5, whatever the block sizes.
  for (const std::size_t length : {std::size_t{32767}, std::size_t{32768}}) {
    dir.write("f", std::string(30000, 'f') + "\r\n" + std::string(length, 'L'));
    arm({InjectionKind::short_reads, "f", 0, 0, {1000, 3}});
    const FileHandle h = open("f", OpenMode::reading);
    read_line(files, h);
    const int code = error_of([&] { EXPECT_EQ(read_line(files, h).size(), length); });
    EXPECT_EQ(code, length > 32767 ? kIllegalFunctionCall : 0);
    close_file(files, h);
  }
}

TEST_F(InjectionTest, FaultStrikesOnlyItsFile) {
  dir.write("b/Files.bbs", "in b\r\n");
  dir.write("ab/Files.bbs", "in ab\r\n");
  arm({InjectionKind::fail_read, "b/Files.bbs", 0, EIO, {}});
  EXPECT_EQ(lines_of("ab/Files.bbs"), Lines{"in ab"});
  EXPECT_EQ(error_of([&] { lines_of("b/Files.bbs"); }), kPathFileAccessError);
  files.injections = nullptr;
  EXPECT_EQ(lines_of("b/Files.bbs"), Lines{"in b"});
}

}  // namespace
}  // namespace tarnwick
