// The fixed screens, cell by cell, and their bytes on a stream. Every text is written out
// here, so that a change to one in the program shows.
#include "app/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace tarnwick {
namespace {

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

std::string repeat(int n, int code) {
  return std::string(static_cast<std::size_t>(n), static_cast<char>(code));
}

// Each line of the banner starts in column 40 - length / 2.
constexpr std::string_view kBannerRows[] = {
    "             Duplicate File Upload Checker (Tarnwick) Version 1.00",
    "                  Copyright (C) 2026 the Tarnwick developers",
    "                          Free to use, copy and share",
};

Display fresh() {
  Display d;
  clear_screen(d);
  show_banner(d);
  return d;
}

TEST(Banner, CentredLines) {
  const Console c = fresh().model;
  for (int r = 1; r <= 3; ++r)
    EXPECT_EQ(row_text(c, r), padded(std::string(kBannerRows[r - 1]))) << "row " << r;
  EXPECT_EQ(row_text(c, 4), padded(""));
  EXPECT_EQ(c.row, 4);
  EXPECT_EQ(c.column, 1);
}

TEST(UsageScreen, BoxAndNote) {
  Display d = fresh();
  show_help(d);
  const Console& c = d.model;
  const std::string top = std::string(11, ' ') + repeat(1, 218) + repeat(58, 196) + repeat(1, 191);
  const std::string bottom =
      std::string(11, ' ') + repeat(1, 192) + repeat(58, 196) + repeat(1, 217);
  const std::string bar = repeat(1, 179);
  const std::string expected[] = {
      padded(std::string(11, ' ') + "Command Line Switches:"),
      padded(top),
      padded(std::string(11, ' ') + bar +
             "  -M    Make a new Index and check for duplicate uploads. " + bar),
      padded(std::string(11, ' ') + bar + "  -C    Check for duplicate uploads." +
             std::string(22, ' ') + bar),
      padded(bottom),
      padded(""),
      padded(std::string(12, ' ') + "Note:  This Tarnwick program  requires  a text file named "),
      padded(std::string(19, ' ') + "Tarnwick.Cfg to supply mandatory parameters.  This"),
      padded(std::string(19, ' ') + "file  must  reside in the  current  directory when"),
      padded(std::string(19, ' ') + "you  run the program  (Tarnwick).  See  the sample"),
      padded(std::string(19, ' ') + "Tarnwick.Cfg file supplied which contains comments"),
      padded(std::string(19, ' ') + "to help you configure the file to your system."),
  };
  for (int r = 7; r <= 18; ++r)
    EXPECT_EQ(row_text(c, r), expected[r - 7]) << "row " << r;
  for (int r : {4, 5, 6, 19, 20, 25})
    EXPECT_EQ(row_text(c, r), padded("")) << "row " << r;
  EXPECT_EQ(c.row, 19);
  EXPECT_EQ(c.column, 1);
}

TEST(LoggingHeader, HeadingBarAndRegion) {
  Display d = fresh();
  show_logging_header(d);
  const Console& c = d.model;
  EXPECT_EQ(row_text(c, 6), padded("Program logging now on:"));
  EXPECT_EQ(row_text(c, 7), padded(repeat(78, 220)));
  EXPECT_EQ(c.top, 8);
  EXPECT_EQ(c.bottom, 22);
  EXPECT_EQ(c.row, 8);
  EXPECT_EQ(c.column, 1);
}

TEST(MissingConfig, TwoLinesAtTheirColumns) {
  Display d = fresh();
  show_missing_config(d, "TARNWICK.CFG");
  const Console& c = d.model;
  EXPECT_EQ(row_text(c, 12),
            padded(std::string(16, ' ') + "Unable to locate Configuration File: TARNWICK.CFG"));
  EXPECT_EQ(row_text(c, 13), padded(std::string(29, ' ') + "Program terminated."));
}

TEST(Stream, UsageScreenBytes) {
  Display d = testing::stream_display();
  clear_screen(d);
  show_banner(d);
  show_help(d);
  // Cursor placement means nothing on a stream: the moved lines start at column 1.
  const std::string bar = repeat(1, 179);
  const std::string expected =
      std::string(kBannerRows[0]) + "\r\n" + std::string(kBannerRows[1]) + "\r\n" +
      std::string(kBannerRows[2]) + "\r\n" + "Command Line Switches:\r\n" + repeat(1, 218) +
      repeat(58, 196) + repeat(1, 191) + "\r\n" + std::string(11, ' ') + bar +
      "  -M    Make a new Index and check for duplicate uploads. " + bar + "\r\n" +
      std::string(11, ' ') + bar + "  -C    Check for duplicate uploads." + std::string(22, ' ') +
      bar + "\r\n" + std::string(11, ' ') + repeat(1, 192) + repeat(58, 196) + repeat(1, 217) +
      "\r\n" + "\r\n" + std::string(12, ' ') +
      "Note:  This Tarnwick program  requires  a text file named \r\n" + std::string(19, ' ') +
      "Tarnwick.Cfg to supply mandatory parameters.  This\r\n" + std::string(19, ' ') +
      "file  must  reside in the  current  directory when\r\n" + std::string(19, ' ') +
      "you  run the program  (Tarnwick).  See  the sample\r\n" + std::string(19, ' ') +
      "Tarnwick.Cfg file supplied which contains comments\r\n" + std::string(19, ' ') +
      "to help you configure the file to your system.\r\n";
  EXPECT_EQ(d.stream.pending, expected);
}

TEST(Stream, LoggingHeaderBytes) {
  Display d = testing::stream_display();
  show_logging_header(d);
  EXPECT_EQ(d.stream.pending, "Program logging now on:\r\n" + repeat(78, 220) + "\r\n");
}

TEST(Stream, MissingConfigBytes) {
  Display d = testing::stream_display();
  show_missing_config(d, "TARNWICK.CFG");
  EXPECT_EQ(d.stream.pending,
            "Unable to locate Configuration File: TARNWICK.CFG\r\nProgram terminated.\r\n");
}

}  // namespace
}  // namespace tarnwick
