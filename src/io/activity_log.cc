// Stamped lines and the Begin and End lines of a section.
#include "io/activity_log.h"

#include <cstdio>

namespace tarnwick {
namespace {

std::string two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::string date_text(const ClockReading& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string time_text(const ClockReading& now) {
  int hour = now.hour, minute = now.minute, second = now.second;
  if (now.hundredths >= 50 && ++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;  // not wrapped: the last half second of the day reads 24:00:00
    }
  }
  return two_digits(hour) + ":" + two_digits(minute) + ":" + two_digits(second);
}

std::string stamp(const ClockReading& now) {
  return date_text(now) + " " + time_text(now) + ": ";
}

std::string number_piece(long number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  return (number < 0 ? "-" : " ") + digits + " ";
}

void log_line(OpenFiles& files, ActivityLog& log, std::initializer_list<std::string_view> pieces) {
  check_interrupt();
  const ClockReading written = log.clock();
  write_text(files, log.handle, date_text(written));
  write_text(files, log.handle, " ");
  write_text(files, log.handle, time_text(written));
  write_text(files, log.handle, ": ");
  std::size_t left = pieces.size();
  for (std::string_view piece : pieces) {
    if (--left == 0) {
      write_line(files, log.handle, piece);
    } else {
      write_text(files, log.handle, piece);
    }
  }
  if (!log.screen) return;
  const ClockReading shown = log.clock();
  log.screen(date_text(shown), false);
  log.screen(" ", false);
  log.screen(time_text(shown), false);
  log.screen(": ", false);
  left = pieces.size();
  for (std::string_view piece : pieces)
    log.screen(piece, --left == 0);
}

void log_begin(OpenFiles& files, ActivityLog& log, std::string_view name) {
  log_line(files, log, {"Begin ", name});
}

void log_end(OpenFiles& files, ActivityLog& log, std::string_view name) {
  log_line(files, log, {"End ", name});
  write_line(files, log.handle, "");
  close_file(files, log.handle);
}

}  // namespace tarnwick
