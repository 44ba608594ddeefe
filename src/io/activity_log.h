// The activity log: one section of stamped lines per run, each line written to the log
// file first and then shown on the screen.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "io/platform.h"
#include "io/text_file.h"

namespace tarnwick {

/// The open activity log of a run and where its lines are echoed.
struct ActivityLog {
  FileHandle handle = 0;  ///< 0 until the driver allots it
  /// Read once for every stamp; replaceable in tests.
  std::function<ClockReading()> clock = read_local_clock;
  /// Takes the screen copy, one piece at a time; `ends_line` is set on a line's last piece.
  std::function<void(std::string_view piece, bool ends_line)> screen;
};

/// MM-DD-YYYY of a clock reading.
std::string date_text(const ClockReading& now);

/// HH:MM:SS of a clock reading, rounded to the second (23:59:59.50 and later is 24:00:00).
std::string time_text(const ClockReading& now);

/// The 21-character stamp "MM-DD-YYYY HH:MM:SS: ".
std::string stamp(const ClockReading& now);

/// A number as a piece: a sign position (space or "-"), the digits, one trailing space.
std::string number_piece(long number);

/// Writes one stamped line of `pieces` to the log file, then to the screen.
void log_line(OpenFiles& files, ActivityLog& log, std::initializer_list<std::string_view> pieces);

/// The Begin line of a section.
void log_begin(OpenFiles& files, ActivityLog& log, std::string_view name);

/// The End line, the empty line that closes the section (file only), and the log closed.
void log_end(OpenFiles& files, ActivityLog& log, std::string_view name);

}  // namespace tarnwick
