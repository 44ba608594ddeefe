// The activity log: clock texts, the number piece, and stamped lines on file and screen.
#include "io/activity_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

using testing::ScratchDir;

ClockReading at(int hour, int minute, int second, int hundredths) {
  ClockReading r;
  r.year = 1991;
  r.month = 3;
  r.day = 15;
  r.hour = hour;
  r.minute = minute;
  r.second = second;
  r.hundredths = hundredths;
  return r;
}

TEST(TimeText, RoundsToTheSecond) {
  struct Case {
    ClockReading now;
    const char* text;
  } cases[] = {
      {at(10, 15, 30, 49), "10:15:30"}, {at(10, 15, 30, 50), "10:15:31"},
      {at(10, 15, 59, 50), "10:16:00"}, {at(10, 59, 59, 99), "11:00:00"},
      {at(23, 59, 59, 75), "24:00:00"}, {at(7, 8, 9, 0), "07:08:09"},
      {at(0, 0, 0, 0), "00:00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(time_text(c.now), c.text);
}

TEST(DateText, TenCharacters) {
  ClockReading r = at(7, 8, 9, 0);
  r.year = 2003;
  r.month = 1;
  r.day = 5;
  EXPECT_EQ(date_text(r), "01-05-2003");
  EXPECT_EQ(stamp(r), "01-05-2003 07:08:09: ");
  // The last half second of a day keeps that day's date.
  EXPECT_EQ(stamp(at(23, 59, 59, 50)), "03-15-1991 24:00:00: ");
}

TEST(NumberPiece, SignDigitsSpace) {
  EXPECT_EQ(number_piece(62), " 62 ");
  EXPECT_EQ(number_piece(5), " 5 ");
  EXPECT_EQ(number_piece(0), " 0 ");
  EXPECT_EQ(number_piece(-7), "-7 ");
}

struct LogTest : ::testing::Test {
  ScratchDir dir;
  OpenFiles files;
  ActivityLog log;
  std::vector<std::string> shown;  // the screen copy, one entry per piece; "|" ends a line
  // What the log held as each screen line began: on disk and still in the handle's buffer.
  std::vector<std::string> logged_before_screen;
  bool line_starts = true;
  int readings = 0;

  void SetUp() override {
    log.clock = [this] { return at(21, 4, 7, readings++ == 0 ? 0 : 60); };
    log.screen = [this](std::string_view piece, bool ends_line) {
      if (line_starts) logged_before_screen.push_back(logged());
      line_starts = ends_line;
      shown.emplace_back(piece);
      if (ends_line) shown.emplace_back("|");
    };
    log.handle = free_handle(files);
    open_file(files, dir.path("ACTIVITY.LOG"), log.handle, OpenMode::appending);
  }

  std::string logged() const {
    std::string bytes = dir.read("ACTIVITY.LOG");
    if (is_open(files, log.handle)) {
      const OpenFile& f = *files.slots[static_cast<std::size_t>(log.handle)];
      bytes.append(f.buffer.get(), f.fill);
    }
    return bytes;
  }
};

TEST_F(LogTest, FileFirstThenScreenWithItsOwnClock) {
  log_line(files, log, {"Duplicate Upload = ", "FOO"});
  close_all(files);
  EXPECT_EQ(dir.read("ACTIVITY.LOG"), "03-15-1991 21:04:07: Duplicate Upload = FOO\r\n");
  const std::vector<std::string> expected = {"03-15-1991",          " ",   "21:04:08", ": ",
                                             "Duplicate Upload = ", "FOO", "|"};
  EXPECT_EQ(shown, expected);
  // The file line was complete, line end and all, before its screen copy began.
  EXPECT_EQ(logged_before_screen,
            std::vector<std::string>{"03-15-1991 21:04:07: Duplicate Upload = FOO\r\n"});
}

TEST_F(LogTest, SectionEndsWithAnEmptyLineAndClosesTheLog) {
  log_begin(files, log, "C:\\BBS\\ACTIVITY.LOG");
  log_line(files, log, {""});
  log_end(files, log, "C:\\BBS\\ACTIVITY.LOG");
  EXPECT_FALSE(is_open(files, log.handle));
  EXPECT_EQ(testing::mask_stamps(dir.read("ACTIVITY.LOG")),
            testing::crlf({"<stamp>Begin C:\\BBS\\ACTIVITY.LOG", "<stamp>",
                           "<stamp>End C:\\BBS\\ACTIVITY.LOG", ""}));
  EXPECT_EQ(shown.back(), "|");  // the empty line goes to the file only
  EXPECT_EQ(shown[shown.size() - 2], "C:\\BBS\\ACTIVITY.LOG");
  // Each screen line began once the log held that line in full, and no later line.
  std::vector<std::string> masked;
  for (const std::string& bytes : logged_before_screen)
    masked.push_back(testing::mask_stamps(bytes));
  const std::string begin = "<stamp>Begin C:\\BBS\\ACTIVITY.LOG\r\n";
  EXPECT_EQ(masked,
            (std::vector<std::string>{begin, begin + "<stamp>\r\n",
                                      begin + "<stamp>\r\n<stamp>End C:\\BBS\\ACTIVITY.LOG\r\n"}));
}

TEST(ActivityLogStampTest, StampedLinesCarryTheStampOfTheirReading) {
  const ClockReading readings[] = {
      // an ordinary reading
      {.year = 2026, .month = 12, .day = 22, .hour = 16, .minute = 5, .second = 9, .hundredths = 0},
      // rounded down
      {.year = 1999, .month = 1, .day = 1, .hour = 0, .minute = 0, .second = 0, .hundredths = 49},
      // rounded up into the next hour
      {.year = 2000,
       .month = 2,
       .day = 29,
       .hour = 9,
       .minute = 59,
       .second = 59,
       .hundredths = 50},
      // the last half second of the day: 24:00:00
      {.year = 2026,
       .month = 12,
       .day = 31,
       .hour = 23,
       .minute = 59,
       .second = 59,
       .hundredths = 99},
      // a year of three digits
      {.year = 999, .month = 7, .day = 4, .hour = 1, .minute = 2, .second = 3, .hundredths = 4},
      // of five
      {.year = 12345, .month = 7, .day = 4, .hour = 1, .minute = 2, .second = 3, .hundredths = 4},
      // a field of three digits
      {.year = 2026, .month = 100, .day = 4, .hour = 1, .minute = 2, .second = 3, .hundredths = 4},
      // a negative one
      {.year = 2026, .month = 7, .day = -4, .hour = 1, .minute = 2, .second = 3, .hundredths = 4},
      // rounded to an hour of three digits
      {.year = 2026,
       .month = 7,
       .day = 4,
       .hour = 99,
       .minute = 59,
       .second = 59,
       .hundredths = 50},
  };
  EXPECT_EQ(stamp(readings[2]), "02-29-2000 10:00:00: ");
  EXPECT_EQ(stamp(readings[3]), "12-31-2026 24:00:00: ");
  for (const ClockReading& reading : readings) {
    testing::ScratchDir dir;
    OpenFiles files;
    ActivityLog log;
    log.clock = [&] { return reading; };
    std::vector<std::string> shown;
    log.screen = [&](std::string_view piece, bool) { shown.emplace_back(piece); };
    log.handle = free_handle(files);
    open_file(files, dir.path("log"), log.handle, OpenMode::writing);
    log_line(files, log, {"Begin ", "X"});
    close_all(files);

    const std::string label = stamp(reading);
    EXPECT_EQ(dir.read("log"), stamp(reading) + "Begin X\r\n") << label;
    EXPECT_EQ(shown, (std::vector<std::string>{date_text(reading), " ", time_text(reading), ": ",
                                               "Begin ", "X"}))
        << label;
  }
}

}  // namespace
}  // namespace tarnwick
