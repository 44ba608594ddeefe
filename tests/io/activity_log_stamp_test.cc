// The stamps of stamped lines, in the log file and on the screen, for every kind of clock
// reading: the texts date_text and time_text give, whatever the reading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/activity_log.h"
#include "test_util.h"

namespace tarnwick {
namespace {

TEST(ActivityLogStampTest, StampedLinesCarryTheStampOfTheirReading) {
  const ClockReading readings[] = {
      {2026, 12, 22, 16, 5, 9, 0},     // an ordinary reading
      {1999, 1, 1, 0, 0, 0, 49},       // rounded down
      {2000, 2, 29, 9, 59, 59, 50},    // rounded up into the next hour
      {2026, 12, 31, 23, 59, 59, 99},  // the last half second of the day: 24:00:00
      {999, 7, 4, 1, 2, 3, 4},         // a year of three digits
      {12345, 7, 4, 1, 2, 3, 4},       // of five
      {2026, 100, 4, 1, 2, 3, 4},      // a field of three digits
      {2026, 7, -4, 1, 2, 3, 4},       // a negative one
      {2026, 7, 4, 99, 59, 59, 50},    // rounded to an hour of three digits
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
