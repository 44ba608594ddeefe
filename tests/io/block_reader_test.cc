// The block readers (for_each_found_line, for_each_line_view) against the line reader they
// stand in for: the same lines, the same failure at the same line after the same lines,
// whether the file is read on one thread, in stretches on several, or played back in short
// or failing reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "io/run_error.h"
#include "io/text_file.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::ScratchDir;
using Lines = std::vector<std::string>;

// What a read of a whole file gave: its lines, and the failure that ended it, if any.
struct Reading {
  Lines lines;
  int code = 0;
  std::string reason;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return out << r.lines.size() << " lines, failure " << r.code << " (" << r.reason << ")";
}

// The lines that hold an X, as a search finds them: every X.
std::size_t next_x(const char* data, std::size_t size, std::size_t from) {
  const void* x = std::memchr(data + from, 'X', size - from);
  return x == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(x) - data);
}

// The same lines, each pointed at by its line end (the LF of a CR LF too), or by its last
// byte when it has none.
std::size_t end_after_x(const char* data, std::size_t size, std::size_t from) {
  const std::size_t x = next_x(data, size, from);
  if (x == size) return size;
  const std::string_view rest(data + x, size - x);
  const std::size_t end = rest.find_first_of("\r\n");
  if (end == rest.npos) return size - 1;
  const bool pair = rest.substr(end, 2) == "\r\n";
  return x + end + (pair ? 1 : 0);
}

enum class Reader { lines, lines_with_x, lines_with_x_by_end, views };

struct BlockReaderTest : ::testing::Test {
  ScratchDir dir;
  InjectionPlan plan;
  OpenFiles files;
  BlockReaderTest() { files.injections = &plan; }
  ~BlockReaderTest() override {
    try {
      close_all(files);
    } catch (const RunError&) {
    }
  }

  Reading read(Reader reader) {
    Reading r;
    const FileHandle h = free_handle(files);
    open_file(files, dir.path("f"), h, OpenMode::reading);
    try {
      switch (reader) {
        case Reader::lines:
          for_each_line(files, h, [&](const std::string& line) { r.lines.push_back(line); });
          break;
        case Reader::lines_with_x:
          for_each_found_line(files, h, next_x,
                              [&](std::string_view line) { r.lines.emplace_back(line); });
          break;
        case Reader::lines_with_x_by_end:
          for_each_found_line(files, h, end_after_x,
                              [&](std::string_view line) { r.lines.emplace_back(line); });
          break;
        case Reader::views:
          for_each_line_view(files, h, [&](std::string_view line) { r.lines.emplace_back(line); });
          break;
      }
    } catch (const RunError& e) {
      r.code = e.code;
      r.reason = e.reason;
    }
    close_file(files, h);
    return r;
  }

  // The line reader's lines, and those of them that hold an X.
  void expect_same(const std::string& what) {
    SCOPED_TRACE(what);
    const Reading all = read(Reader::lines);
    Reading with_x = all;
    std::erase_if(with_x.lines, [](const std::string& l) { return l.find('X') == l.npos; });
    EXPECT_EQ(read(Reader::views), all);
    EXPECT_EQ(read(Reader::lines_with_x), with_x);
    EXPECT_EQ(read(Reader::lines_with_x_by_end), with_x);
  }
};

// Lines of a board log, about 50 bytes each, every `x_every`-th holding an X, ended by
// `end`, up to `size` bytes.
std::string log_lines(std::size_t size, std::size_t x_every, const std::string& end = "\r\n") {
  std::string text;
  for (std::size_t n = 0; text.size() < size; ++n) {
    text += "+ 12 Mar 10:23:45 Jane Miller downloaded DOM" + std::to_string(n);
    if (n % x_every == 0) text += " X";
    text += end;
  }
  return text;
}

// Mixed line ends at random, so that CR LF pairs and lone CRs fall on every kind of
// boundary of blocks and stretches.
std::string mixed_lines(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
  std::string text;
  while (text.size() < size) {
    text += std::string(random() % 90, 'a' + static_cast<char>(random() % 26));
    if (random() % 7 == 0) text += 'X';
    text += ends[random() % 5];
  }
  return text;
}

constexpr std::size_t kBig = 9u << 20;  // read in stretches where the machine has the processors

TEST_F(BlockReaderTest, SameLinesAsTheLineReader) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no bytes", ""},
      {"plain", "aX\r\nb\r\n\r\nXc"},
      {"every kind of line end", "X\rb\nXc\r\nd\n\re\r\r\nX"},
      {"NUL inside a name", std::string("a\0X\r\nX\0\0b\r\nc", 12)},
      {"mark mid-file",
       "aX\r\nbX\x1a"
       "cX\r\n"},
      {"mixed line ends over many blocks", mixed_lines(1u << 20, 4)},
  };
  for (const Case& c : cases) {
    dir.write("f", c.bytes);
    expect_same(c.what);
  }
}

TEST_F(BlockReaderTest, SameLinesInStretches) {
  const std::string big = log_lines(kBig, 97);
  const std::string nul_line = std::string("late X\0X line", 13);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"X in a few lines", big},
      {"X in every line", log_lines(kBig, 1)},
      {"mixed line ends", mixed_lines(kBig, 1)},
      {"no line end at the end", big + "last X"},
      {"a carriage return at the end", big + "last X\r"},
      {"NUL bytes in a late line", big + nul_line + "\r\n" + big.substr(0, 1 << 20)},
      {"mark in the middle", big.substr(0, 5u << 20) + "X\x1a" + big},
      {"lines of the longest length",
       big + std::string(32766, 'y') + "X\r\n" + std::string(32767, 'X') + "\n" + big},
      {"a line that ends only past 64 KiB, all NUL bytes but a few",
       big + "X" + std::string(70000, '\0') + "X\r\n" + big},
      {"starting with a byte-order mark", "\xEF\xBB\xBFX first\r\n" + big},
      {"many empty lines", std::string(kBig, '\n') + "X"},
  };
  for (const Case& c : cases) {
    dir.write("f", c.bytes);
    expect_same(c.what);
  }
}

TEST_F(BlockReaderTest, OverLongLineFailsWhereTheLineReaderFails) {
  // The line reader names the line in its failure, so the lines passed over are counted.
  const std::string big = log_lines(kBig, 1000);
  const std::string over_long(32768, 'o');
  const std::string cases[] = {
      over_long + "\r\n" + big,
      big + over_long + "\r\nX after",
      big + over_long,
      big.substr(0, 3u << 20) + mixed_lines(1u << 20, 2) + "X" + over_long + "X\r\n" + big,
      std::string(100000, 'x'),
  };
  for (const std::string& bytes : cases) {
    dir.write("f", bytes);
    const Reading lines = read(Reader::lines);
    EXPECT_EQ(lines.code, kIllegalFunctionCall);
    expect_same("over-long line after " + std::to_string(lines.lines.size()) + " lines");
  }
}

TEST_F(BlockReaderTest, ShortAndFailingReads) {
  // With injections the file is read on one thread, a block at a time: the reads end
  // anywhere, in the middle of a CR LF too, and fail at any byte.
  const std::string bytes = mixed_lines(200000, 3) + log_lines(120000, 3);
  dir.write("f", bytes);
  const std::vector<std::size_t> chunkings[] = {{1}, {3, 1, 7}, {4096}, {65535, 2, 65536}};
  for (const auto& chunks : chunkings) {
    plan.injections = {{InjectionKind::short_reads, "f", 0, 0, chunks}};
    expect_same("short reads of " + std::to_string(chunks[0]));
  }
  for (const std::uint64_t after : {0ull, 1ull, 65536ull, 262143ull, 262144ull, 300001ull}) {
    plan.injections = {{InjectionKind::fail_read, "f", after, EIO, {}}};
    expect_same("reads failing after " + std::to_string(after) + " bytes");
  }
  // A failure after the last byte of a line that ends with a CR: read_line asks for one
  // more byte, to see whether an LF follows, before it gives the line.
  const std::size_t cr = bytes.find('\r', 270000);
  plan.injections = {{InjectionKind::fail_read, "f", cr + 1, EIO, {}}};
  expect_same("reads failing right after a CR");
}

// Windows has no FIFO in the file system.
#ifndef _WIN32
TEST_F(BlockReaderTest, FifoFedAFewBytesAtATime) {
  // A pipe hands over what its writer has written so far: lines come in pieces, CR LF
  // pairs cut in two, and long lines a few bytes at a time.
  const std::string bytes = mixed_lines(300000, 5) + std::string(32000, 'X') + "\r\nlast X";
  ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
  // Held open both ways until the reader is there, so that no open waits for the other end.
  const int both = ::open(dir.path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(both, 0);
  const int fd = ::open(dir.path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::thread writer([&] {
    std::mt19937 random(9);
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 3000, bytes.size() - at);
      if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
      at += n;
    }
    ::close(fd);
  });
  Reading r;
  const FileHandle h = free_handle(files);
  open_file(files, dir.path("fifo"), h, OpenMode::reading);
  ::close(both);
  for_each_found_line(files, h, next_x, [&](std::string_view line) { r.lines.emplace_back(line); });
  close_file(files, h);
  writer.join();
  dir.write("f", bytes);
  Reading expected = read(Reader::lines);
  std::erase_if(expected.lines, [](const std::string& l) { return l.find('X') == l.npos; });
  EXPECT_EQ(r, expected);
}
#endif

}  // namespace
}  // namespace tarnwick
