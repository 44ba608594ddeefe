// Text files: the line rules, the handle table, opening, writing, appending and closing.
#include "io/text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "io/run_error.h"
#include "own_device.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::ScratchDir;

using testing::error_of;
using namespace std::chrono_literals;

// The failure that `call` raises; a RunError of code 0 when it raises none.
template <typename Call>
RunError failure_of(Call&& call) {
  try {
    call();
  } catch (const RunError& e) {
    return e;
  }
  return {};
}

const std::string kBom = "\xEF\xBB\xBF";

struct TextFileTest : ::testing::Test {
  ScratchDir dir;
  OpenFiles files;
  ~TextFileTest() override {
    try {
      close_all(files);
    } catch (const RunError&) {
    }
  }

  FileHandle open(const std::string& name, OpenMode mode) {
    const FileHandle h = free_handle(files);
    open_file(files, dir.path(name), h, mode);
    return h;
  }

  // Every line of a file holding `bytes`, read while at_end is false.
  std::vector<std::string> lines_of(const std::string& bytes) {
    dir.write("f", bytes);
    const FileHandle h = open("f", OpenMode::reading);
    std::vector<std::string> lines;
    for_each_line(files, h, [&](const std::string& line) { lines.push_back(line); });
    close_file(files, h);
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LineRules) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"no line end", "abc", {"abc"}},
      {"CR LF", "abc\r\n", {"abc"}},
      {"empty last line", "abc\r\n\r\n", {"abc", ""}},
      {"lone CR, look-ahead kept", "abc\rdef", {"abc", "def"}},
      {"LF alone ends a line", "abc\ndef\r\n", {"abc", "def"}},
      {"LF then CR: an empty line between", "A\n\rB", {"A", "", "B"}},
      {"LF after the line end's LF: an empty line", "abc\r\n\ndef\r\n", {"abc", "", "def"}},
      {"CR LF switching to LF part-way", "a\r\nb\r\nc\nd\ne\r\n", {"a", "b", "c", "d", "e"}},
      {"CR alone, LF alone and CR LF mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"NUL dropped", std::string("a\0b\r\n", 5), {"ab"}},
      {"mark after the last line", "abc\r\n\x1a", {"abc"}},
      {"mark ends the data",
       "abc\x1a"
       "def\r\n",
       {"abc"}},
      {"mark first",
       "\x1a"
       "abc\r\n",
       {}},
      {"no bytes", "", {}},
      {"blanks kept", "  \tx \r\n", {"  \tx "}},
      {"LF alone ends lines", "abc\ndef\n", {"abc", "def"}},
      {"LF alone, empty line", "abc\n\ndef", {"abc", "", "def"}},
      {"LF alone, NUL and mark",
       std::string("a\0b\nc\x1a"
                   "d\n",
                   8),
       {"ab", "c"}},
      {"one CR among LF line ends", "abc\ndef\nxyz\r", {"abc", "def", "xyz"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines_of(c.bytes), c.lines) << c.what;
}

TEST_F(TextFileTest, ByteOrderMarkOnlyAtTheVeryStart) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"before the first line", kBom + "abc\r\n", {"abc"}},
      {"alone", kBom, {}},
      {"before an end-of-file mark", kBom + "\x1a" + "abc", {}},
      {"a second one is text", kBom + kBom + "x", {kBom + "x"}},
      {"at the start of a later line", "a\r\n" + kBom + "b", {"a", kBom + "b"}},
      {"its first two bytes", "\xEF\xBBx", {"\xEF\xBBx"}},
      {"its first byte, and the end", "\xEF", {"\xEF"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines_of(c.bytes), c.lines) << c.what;
}

#ifndef _WIN32
TEST_F(TextFileTest, FifoReadAsItComes) {
  // What a FIFO holds is not the start of a file: a byte-order mark in it is text.
  ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
  const int both = ::open(dir.path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(both, 0);
  const std::string bytes = kBom + "abc\r\n";
  ASSERT_EQ(::write(both, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const int writer = ::open(dir.path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
  ::close(both);
  const FileHandle h = open("fifo", OpenMode::reading);
  EXPECT_EQ(read_line(files, h), kBom + "abc");
  ::close(writer);
  EXPECT_TRUE(at_end(files, h));
}
#endif

// Windows' devices are tried in platform_win32_test.cc.
#ifndef _WIN32
TEST_F(TextFileTest, DeviceRefusedForReading) {
  // Only ever read here.
  ASSERT_EQ(testing::make_own_device(dir.path("zero"), testing::SystemDevice::zero), "");
  EXPECT_TRUE(file_exists(files, dir.path("zero"))) << "there, if no file to read";
  const RunError refused = failure_of([&] { open("zero", OpenMode::reading); });
  EXPECT_EQ(refused.code, kPathFileAccessError);
  EXPECT_EQ(refused.action, FileAction::open_reading);
  EXPECT_EQ(refused.reason, "it is a device, not a file");
  EXPECT_FALSE(is_open(files, 1));
}
#endif

TEST_F(TextFileTest, AppendingWaitsForTheLockBeforeCutting) {
  dir.write("log", "old\r\n");
  OpenFiles holder;
  open_file(holder, dir.path("log"), 1, OpenMode::appending);
  // Written behind the holder's back (its lock keeps out only those who take it too): a
  // mark that an opening without the lock would cut.
  std::ofstream(dir.path("log"), std::ios::binary | std::ios::app) << "\x1a";
  files.lock_wait = 150ms;
  const auto before = std::chrono::steady_clock::now();
  const RunError refused = failure_of([&] { open("log", OpenMode::appending); });
  EXPECT_GE(std::chrono::steady_clock::now() - before, 150ms) << "waited its whole bound";
  EXPECT_EQ(refused.code, kPermissionDenied);
  EXPECT_EQ(refused.action, FileAction::open_appending);
  EXPECT_EQ(refused.reason, "another program holds it locked (waited 150 milliseconds)");
  EXPECT_FALSE(is_open(files, 1));
  EXPECT_EQ(dir.read("log"), "old\r\n\x1a") << "nothing cut or written";

  close_all(holder);
  const FileHandle h = open("log", OpenMode::appending);
  write_line(files, h, "new");
  close_file(files, h);
  EXPECT_EQ(dir.read("log"), "old\r\nnew\r\n");
}

TEST_F(TextFileTest, AppendedTextGoesAfterWhatOthersAdd) {
  dir.write("log", "old\r\n");
  const FileHandle h = open("log", OpenMode::appending);
  std::ofstream(dir.path("log"), std::ios::binary | std::ios::app) << "other\r\n";
  write_line(files, h, "new");
  close_file(files, h);
  EXPECT_EQ(dir.read("log"), "old\r\nother\r\nnew\r\n");
}

TEST_F(TextFileTest, LineEndsAcrossBlocks) {
  // The CR is the last byte of the first block and its LF the first of the next.
  const std::string a(32766, 'a'), b(32767, 'b');
  EXPECT_EQ(lines_of(a + "\r\n" + b + "\r\nc"), (Lines{a, b, "c"}));
}

TEST_F(TextFileTest, StopBytesFoundWhereverTheyLie) {
  // Lines are scanned many bytes at a time: put each byte that ends or cuts a line at
  // every place within such a block, after lines of every shift, among ordinary bytes of
  // every other value (the high ones and the other control bytes among them).
  std::string ordinary;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r' && b != 0x1a) ordinary += static_cast<char>(b);
  }
  for (std::size_t n = 0; n < 40; ++n) {
    const std::string before(n * 7 % 16, 'p');
    const std::string text = ordinary.substr(n * 5, n);
    struct Case {
      const char* what;
      std::string bytes;
      Lines lines;
    } cases[] = {
        {"CR LF", text + "\r\nz", {text, "z"}},
        {"lone CR", text + "\rz\r\n", {text, "z"}},
        {"NUL", text + std::string(1, '\0') + "y\r\n", {text + "y"}},
        {"lone LF", text + "\ny\r\n", {text, "y"}},
        {"end-of-file mark", text + "\x1a" + "y\r\n", text.empty() ? Lines{} : Lines{text}},
    };
    for (const Case& c : cases) {
      Lines expected = c.lines;
      expected.insert(expected.begin(), before);
      EXPECT_EQ(lines_of(before + "\r\n" + c.bytes), expected) << c.what << " after " << n;
    }
  }
}

// A board moved from DOS goes on writing its log with line feeds alone: the lines after
// the switch, however far into the file, end where they should.
TEST_F(TextFileTest, LineEndsSwitchingFarIntoTheFile) {
  std::string bytes;
  while (bytes.size() < 3 * kFileBufferSize)
    bytes += "x\r\n";
  Lines expected(bytes.size() / 3, "x");
  bytes += "y\nz\n\r\nw";
  for (const char* line : {"y", "z", "", "w"})
    expected.push_back(line);
  EXPECT_EQ(lines_of(bytes), expected);
}

TEST_F(TextFileTest, LineLongerThanTextLimit) {
  dir.write("f", std::string(32768, 'x') + "\r\n");
  const FileHandle h = open("f", OpenMode::reading);
  EXPECT_EQ(error_of([&] { read_line(files, h); }), kIllegalFunctionCall);
}

TEST_F(TextFileTest, EmptyFileReadPastEnd) {
  for (const std::string bytes : {"", "\x1a"}) {
    dir.write("f", bytes);
    const FileHandle h = open("f", OpenMode::reading);
    EXPECT_TRUE(at_end(files, h));
    EXPECT_EQ(error_of([&] { read_line(files, h); }), kInputPastEndOfFile);
    close_file(files, h);
  }
}

TEST_F(TextFileTest, RewindReadsFirstLineAgain) {
  for (const std::string& start : {std::string(), kBom}) {
    dir.write("f", start + "one\r\ntwo\r\n");
    const FileHandle h = open("f", OpenMode::reading);
    EXPECT_EQ(read_line(files, h), "one");
    EXPECT_EQ(read_line(files, h), "two");
    EXPECT_TRUE(at_end(files, h));
    EXPECT_EQ(error_of([&] { read_line(files, h); }), kInputPastEndOfFile);
    rewind(files, h);
    EXPECT_FALSE(at_end(files, h));
    EXPECT_EQ(read_line(files, h), "one") << "past the byte-order mark";
    close_file(files, h);
  }
}

TEST_F(TextFileTest, HandleTable) {
  EXPECT_EQ(free_handle(files), 1);
  dir.write("a", "x");
  const FileHandle one = open("a", OpenMode::reading);
  const FileHandle two = open("a", OpenMode::reading);  // reading twice is allowed
  EXPECT_EQ(one, 1);
  EXPECT_EQ(two, 2);
  EXPECT_EQ(free_handle(files), 3);
  close_file(files, one);
  EXPECT_EQ(free_handle(files), 1);
  close_file(files, one);  // not in use: nothing happens
  EXPECT_EQ(error_of([&] { open_file(files, dir.path("a"), two, OpenMode::reading); }),
            kFileAlreadyOpen);
  EXPECT_EQ(error_of([&] { open_file(files, dir.path("a"), 0, OpenMode::reading); }),
            kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { open_file(files, dir.path("a"), 256, OpenMode::reading); }),
            kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { read_line(files, 9); }), kBadFileNameOrNumber);
  EXPECT_EQ(error_of([&] { write_text(files, 300, "x"); }), kBadFileNameOrNumber);
}

TEST_F(TextFileTest, ModesRefuseTheWrongOperation) {
  dir.write("r", "x\r\n");
  const FileHandle r = open("r", OpenMode::reading);
  const FileHandle a = open("w", OpenMode::appending);
  EXPECT_EQ(error_of([&] { write_line(files, r, "x"); }), kBadFileMode);
  EXPECT_EQ(error_of([&] { read_line(files, a); }), kInputPastEndOfFile);
  EXPECT_EQ(error_of([&] { at_end(files, a); }), kBadFileMode);
}

TEST_F(TextFileTest, SameFileOpenedForWritingTwice) {
  dir.write("a", "keep\r\n");
  open("a", OpenMode::reading);
  // Another spelling of the same file is the same file.
  EXPECT_EQ(
      error_of([&] { open_file(files, dir.path("./a"), free_handle(files), OpenMode::writing); }),
      kFileAlreadyOpen);
  EXPECT_EQ(dir.read("a"), "keep\r\n");
}

TEST_F(TextFileTest, WritingAndClosing) {
  dir.write("w", "old content");
  FileHandle h = open("w", OpenMode::writing);
  close_file(files, h);
  EXPECT_EQ(dir.read("w"), "");
  h = open("w", OpenMode::writing);
  write_text(files, h, "ab");
  write_text(files, h, std::string("\0\x1a", 2));
  write_line(files, h, "c");
  write_line(files, h, "");
  EXPECT_EQ(dir.read("w"), "");  // still buffered
  close_file(files, h);
  EXPECT_EQ(dir.read("w"), std::string("ab\0\x1a"
                                       "c\r\n\r\n",
                                       9));
}

TEST_F(TextFileTest, LargeWritesReachTheFileWhole) {
  const FileHandle h = open("w", OpenMode::writing);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i);
    write_line(files, h, line);
    expected += line + "\r\n";
  }
  close_all(files);
  EXPECT_EQ(dir.read("w"), expected);
}

TEST_F(TextFileTest, Appending) {
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"missing file", "", "new\r\n"},
      {"plain end", "old\r\n", "old\r\nnew\r\n"},
      {"mark at the end", "old\r\n\x1a", "old\r\nnew\r\n"},
      {"mark with stale bytes after it", "old\r\n\x1astale", "old\r\nnew\r\n"},
      {"two marks: the first cuts", "old\r\n\x1a\x1a", "old\r\nnew\r\n"},
      {"mark before the last 128 bytes", "a\x1a" + std::string(200, 'b') + "\r\n",
       "a\x1a" + std::string(200, 'b') + "\r\nnew\r\n"},
      // A section starts on a line of its own, whatever the last one was cut short by.
      {"last line without its end", "old", "old\r\nnew\r\n"},
      {"last line ended by a lone CR", "old\r", "old\rnew\r\n"},
      {"last line ended by a lone LF", "old\n", "old\nnew\r\n"},
      {"mark after a line without its end", "old\x1astale", "old\r\nnew\r\n"},
      {"nothing but a mark: an empty log", "\x1a", "new\r\n"},
      {"mark first in the last 128 bytes, after a line without its end",
       std::string(200, 'a') + "\x1a" + std::string(127, 'b'),
       std::string(200, 'a') + "\r\nnew\r\n"},
  };
  for (const Case& c : cases) {
    if (c.before.empty()) {
      std::remove(dir.path("log").c_str());
    } else {
      dir.write("log", c.before);
    }
    const FileHandle h = open("log", OpenMode::appending);
    write_line(files, h, "new");
    close_file(files, h);
    EXPECT_EQ(dir.read("log"), c.after) << c.what;
  }
}

TEST_F(TextFileTest, FailureCodes) {
  dir.make_dir("folder");
  struct Case {
    const char* what;
    std::string name;
    OpenMode mode;
    int code;
  } cases[] = {
      {"missing file", dir.path("none"), OpenMode::reading, kFileNotFound},
      {"missing folder, reading", dir.path("none/x"), OpenMode::reading, kPathNotFound},
      {"missing folder, writing", dir.path("none/x"), OpenMode::writing, kPathNotFound},
      {"missing folder, appending", dir.path("none/x"), OpenMode::appending, kPathNotFound},
      {"folder as a file, reading", dir.path("folder"), OpenMode::reading, kPathFileAccessError},
      {"folder as a file, writing", dir.path("folder"), OpenMode::writing, kPathFileAccessError},
      {"empty name", "", OpenMode::reading, kBadFileNameOrNumber},
      {"wildcard", dir.path("a*b"), OpenMode::writing, kBadFileName},
      {"control character", dir.path("a\x01"), OpenMode::writing, kBadFileName},
      {"colon", dir.path("a:b"), OpenMode::writing, kBadFileName},
      {"part over 255 bytes", dir.path(std::string(256, 'n')), OpenMode::writing, kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { open_file(files, c.name, 1, c.mode); }), c.code) << c.what;
    EXPECT_FALSE(is_open(files, 1)) << c.what;
  }
}

// On Windows the read-only attribute is tried instead, in platform_win32_test.cc.
#ifndef _WIN32
TEST_F(TextFileTest, ReadOnlyFileAppended) {
  dir.write("log", "old\r\n");
  ::chmod(dir.path("log").c_str(), 0444);
  // Permission bits stop nothing for root; an immutable file stops root too.
  const bool immutable = ::geteuid() == 0;
  if (immutable && std::system(("chattr +i " + dir.path("log") + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "running as root where chattr +i is refused: no read-only file to try";
  }
  EXPECT_EQ(error_of([&] { open_file(files, dir.path("log"), 1, OpenMode::appending); }),
            kPathFileAccessError);
  EXPECT_EQ(error_of([&] { open_file(files, dir.path("log"), 1, OpenMode::writing); }),
            kPathFileAccessError);
  if (immutable) std::system(("chattr -i " + dir.path("log")).c_str());
  EXPECT_EQ(dir.read("log"), "old\r\n");
}
#endif

TEST_F(TextFileTest, DiskFullClosesTheFile) {
  if (const std::string why =
          testing::make_own_device(dir.path("full"), testing::SystemDevice::full);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  const FileHandle h = open("full", OpenMode::writing);
  write_line(files, h, "text");
  EXPECT_EQ(error_of([&] { close_file(files, h); }), kDiskFull);
  EXPECT_FALSE(is_open(files, h));

  open_file(files, dir.path("full"), h, OpenMode::appending);
  const std::string block(kFileBufferSize, 'x');
  EXPECT_EQ(error_of([&] {
              write_text(files, h, block);
              write_text(files, h, "y");
            }),
            kDiskFull);
  EXPECT_FALSE(is_open(files, h));
  EXPECT_EQ(error_of([&] { write_text(files, h, "z"); }), kBadFileNameOrNumber);
}

TEST_F(TextFileTest, FileExists) {
  dir.write("there", "x");
  dir.make_dir("folder");
  EXPECT_TRUE(file_exists(files, dir.path("there")));
  EXPECT_FALSE(file_exists(files, dir.path("folder")));
  EXPECT_FALSE(file_exists(files, ""));
  EXPECT_FALSE(file_exists(files, dir.path("none/there")));
#ifndef _WIN32
  EXPECT_TRUE(file_exists(files, "/proc/version"));  // read-only to everyone
  ASSERT_EQ(::symlink(dir.path("none").c_str(), dir.path("dangling").c_str()), 0);
  EXPECT_FALSE(file_exists(files, dir.path("dangling")));
  // A file that may not be read is there all the same; opening it says why it is refused.
  dir.write("unreadable", "x");
  ::chmod(dir.path("unreadable").c_str(), 0);
  EXPECT_TRUE(file_exists(files, dir.path("unreadable")));
  if (::geteuid() != 0) {
    EXPECT_EQ(error_of([&] { open("unreadable", OpenMode::reading); }), kPathFileAccessError);
  }
#endif
}

}  // namespace
}  // namespace tarnwick
