// Stamped lines and the Begin and End lines of a section.
#include "io/activity_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarnwick {
namespace {

std::string two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// A reading rounded to the second; the last half second of the day reads 24:00:00.
struct RoundedTime {
  int hour, minute, second;
};

RoundedTime rounded(const ClockReading& now) {
  RoundedTime t{now.hour, now.minute, now.second};
  if (now.hundredths >= 50 && ++t.second == 60) {
    t.second = 0;
    if (++t.minute == 60) {
      t.minute = 0;
      ++t.hour;
    }
  }
  return t;
}

// The date and time of one stamp, end to end with the blank and colon between and after
// them: "MM-DD-YYYY HH:MM:SS: ". Every stamped line takes two of these, so the usual
// readings are formatted by hand; any other goes through date_text and time_text.
struct StampText {
  char bytes[96];
  std::size_t date_size = 0, size = 0;
  std::string_view whole() const { return {bytes, size}; }
  std::string_view date() const { return {bytes, date_size}; }
  std::string_view time() const { return {bytes + date_size + 1, size - date_size - 3}; }
};

bool two_digit(int n) {
  return n >= 0 && n <= 99;
}

char* put_digits(char* at, int n, int digits) {
  for (int i = digits - 1; i >= 0; --i, n /= 10)
    at[i] = static_cast<char>('0' + n % 10);
  return at + digits;
}

StampText stamp_text(const ClockReading& now) {
  StampText s;
  const RoundedTime t = rounded(now);
  if (two_digit(now.month) && two_digit(now.day) && now.year >= 0 && now.year <= 9999 &&
      two_digit(t.hour) && two_digit(t.minute) && two_digit(t.second)) {
    char* at = put_digits(s.bytes, now.month, 2);
    *at++ = '-';
    at = put_digits(at, now.day, 2);
    *at++ = '-';
    at = put_digits(at, now.year, 4);
    s.date_size = static_cast<std::size_t>(at - s.bytes);
    *at++ = ' ';
    at = put_digits(at, t.hour, 2);
    *at++ = ':';
    at = put_digits(at, t.minute, 2);
    *at++ = ':';
    at = put_digits(at, t.second, 2);
    *at++ = ':';
    *at++ = ' ';
    s.size = static_cast<std::size_t>(at - s.bytes);
    return s;
  }
  const std::string date = date_text(now), time = time_text(now);
  const std::string whole = date + " " + time + ": ";
  s.date_size = date.size();
  s.size = std::min(whole.size(), sizeof s.bytes);
  std::memcpy(s.bytes, whole.data(), s.size);
  return s;
}

}  // namespace

std::string date_text(const ClockReading& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string time_text(const ClockReading& now) {
  const RoundedTime t = rounded(now);
  return two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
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
  const StampText written = stamp_text(log.clock());
  write_text(files, log.handle, written.whole());
  std::size_t left = pieces.size();
  for (std::string_view piece : pieces) {
    if (--left == 0) {
      write_line(files, log.handle, piece);
    } else {
      write_text(files, log.handle, piece);
    }
  }
  if (!log.screen) return;
  const StampText shown = stamp_text(log.clock());
  log.screen(shown.date(), false);
  log.screen(" ", false);
  log.screen(shown.time(), false);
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
