// The text rules.
#include "io/text.h"

#include <gtest/gtest.h>

#include <string>

#include "io/run_error.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::error_of;

TEST(FindText, Table) {
  struct Case {
    std::string text, pattern;
    int start, expected;
  } cases[] = {
      {"a b", " ", 1, 2},     {"ab", " ", 1, 0},     {"abc", "", 1, 1},       {"abc", "", 3, 3},
      {"abc", "", 4, 0},      {"", "", 1, 0},        {"", "a", 1, 0},         {"abc", "c", 4, 0},
      {"abcabc", "bc", 3, 5}, {"abc", "abcd", 1, 0}, {"FOOBAR", "FOO", 1, 1}, {"xFOO", "FOO", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(c.text, c.pattern, c.start), c.expected)
        << c.text << " / " << c.pattern << " from " << c.start;
  }
  EXPECT_EQ(error_of([] { find_text("abc", "c", 0); }), kIllegalFunctionCall);
}

TEST(CutText, LeftAndFrom) {
  EXPECT_EQ(left_text("abc", 5), "abc");
  EXPECT_EQ(left_text("abc", 0), "");
  EXPECT_EQ(left_text("abc", 2), "ab");
  EXPECT_EQ(error_of([] { left_text("abc", -1); }), kIllegalFunctionCall);
  EXPECT_EQ(text_from("abc", 4), "");
  EXPECT_EQ(text_from("abc", 2), "bc");
  EXPECT_EQ(error_of([] { text_from("abc", 0); }), kIllegalFunctionCall);
}

TEST(TrimText, OnlySpacesAreBlanks) {
  EXPECT_EQ(trim_leading("\t x"), "\t x");
  EXPECT_EQ(trim_trailing("x \t"), "x \t");
  EXPECT_EQ(trim_leading("   x "), "x ");
  EXPECT_EQ(trim_trailing(" x   "), " x");
  EXPECT_EQ(trim_leading("    "), "");
  EXPECT_EQ(trim_trailing("    "), "");
}

TEST(UpperCase, OnlyAToZ) {
  EXPECT_EQ(upper_case("abz{\x81`AZ"), "ABZ{\x81`AZ");
}

TEST(JoinText, LimitOf32767Bytes) {
  const std::string half(16384, 'x');
  EXPECT_EQ(join_text(half, std::string(16383, 'y')).size(), 32767u);
  EXPECT_EQ(error_of([&] { join_text(half, half); }), kIllegalFunctionCall);
}

TEST(CharText, Codes0To255) {
  EXPECT_EQ(char_text(0), std::string(1, '\0'));
  EXPECT_EQ(char_text(255), "\xff");
  EXPECT_EQ(error_of([] { char_text(256); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([] { char_text(-1); }), kIllegalFunctionCall);
}

TEST(ErrorMessage, FixedTexts) {
  EXPECT_EQ(make_run_error(62).message, "Input past end of file");
  EXPECT_EQ(make_run_error(9).message, "Subscript out of range");
  EXPECT_EQ(make_run_error(75).message, "Path/File access error");
  EXPECT_EQ(make_run_error(200).message, "Unprintable error");
}

}  // namespace
}  // namespace tarnwick
