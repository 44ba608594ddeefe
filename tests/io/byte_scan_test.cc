// The byte passes, at every level of instructions this machine runs, against plain loops.
#include "io/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

std::vector<Simd> levels() {
  std::vector<Simd> all;
  for (const Simd level : {Simd::bytes, Simd::sse2, Simd::ssse3, Simd::avx2}) {
    if (level <= best_simd()) all.push_back(level);
  }
  return all;
}

const char* name_of(Simd level) {
  switch (level) {
    case Simd::bytes:
      return "bytes";
    case Simd::sse2:
      return "SSE2";
    case Simd::ssse3:
      return "SSSE3";
    case Simd::avx2:
      return "AVX2";
  }
  return "?";
}

bool is_end(char c) {
  return c == '\r' || c == '\n';
}

// CR, LF, and CR LF once.
std::size_t plain_count(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))) ++count;
  }
  return count;
}

// The longest run of bytes without a line end.
std::size_t longest_line(const std::string& bytes) {
  std::size_t longest = 0, run = 0;
  for (const char c : bytes) {
    run = is_end(c) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// Blocks of every kind: line ends at any place (CR LF across 16 and 64 byte steps too),
// bytes 0 and 26 now and then, lines of any length up to over-long.
std::string random_block(std::mt19937& random) {
  static const std::string usual = "ab \r\n\r\nxyz\t\x7f\x80\xff";
  std::string bytes(random() % 700, ' ');
  for (char& c : bytes)
    c = usual[random() % usual.size()];
  switch (random() % 5) {
    case 0:
      if (!bytes.empty()) bytes[random() % bytes.size()] = random() % 2 ? '\0' : '\x1a';
      break;
    case 1:
      bytes.insert(random() % (bytes.size() + 1), std::string(32600 + random() % 300, 'L'));
      break;
    default:
      break;
  }
  return bytes;
}

TEST(ByteScanTest, LookOverAgreesWithPlainLoops) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes = random_block(random);
    const std::size_t odd = bytes.find_first_of(std::string("\0\x1a", 2));
    for (const Simd level : levels()) {
      SCOPED_TRACE(std::string(name_of(level)) + ", round " + std::to_string(round));
      const BlockLook look = look_over(bytes.data(), bytes.size(), level);
      // Never past a byte 0 or a mark, and right at the first when no line is long.
      ASSERT_LE(look.plain, std::min(odd, bytes.size()));
      const std::string plain = bytes.substr(0, look.plain);
      const std::size_t last_end = plain.find_last_of("\r\n");
      // No line ended within the plain bytes is over-long.
      if (last_end != std::string::npos) {
        ASSERT_LE(longest_line(plain.substr(0, last_end)), 32767u);
      }
      if (longest_line(bytes) <= 32640 && odd == std::string::npos) {
        ASSERT_EQ(look.plain, bytes.size());
      }
      if (longest_line(bytes) <= 32640 && odd != std::string::npos) {
        ASSERT_EQ(look.plain, odd);
      }
      if (look.plain == bytes.size()) {
        ASSERT_EQ(look.line_ends, plain_count(bytes));
      }
      ASSERT_EQ(count_line_ends(plain.data(), plain.size(), level), plain_count(plain));
    }
  }
}

TEST(ByteScanTest, OverLongLinesNeverPassAsPlain) {
  // An over-long line at every place relative to the 16- and 64-byte steps, after a line
  // end at every place: the plain bytes stop before the line's end.
  for (const Simd level : levels()) {
    for (std::size_t before = 0; before < 130; before += 7) {
      for (const std::size_t length : {std::size_t{32768}, std::size_t{40000}}) {
        const std::string bytes =
            std::string(before, 'a') + "\r\n" + std::string(length, 'L') + "\n" + "tail\r\n";
        const BlockLook look = look_over(bytes.data(), bytes.size(), level);
        EXPECT_LE(look.plain, before + 2 + length) << name_of(level) << ", " << before;
      }
    }
  }
}

TEST(ByteScanTest, NextLineEnd) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 200, 'x');
    for (int ends = static_cast<int>(random() % 4); ends > 0; --ends) {
      if (!bytes.empty()) bytes[random() % bytes.size()] = random() % 2 ? '\r' : '\n';
    }
    const std::size_t from = bytes.empty() ? 0 : random() % (bytes.size() + 1);
    const std::size_t expected = std::min(bytes.find_first_of("\r\n", from), bytes.size());
    for (const Simd level : levels())
      ASSERT_EQ(next_line_end(bytes.data(), bytes.size(), from, level), expected);
  }
}

}  // namespace
}  // namespace tarnwick
