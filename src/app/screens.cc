// The fixed screens.
#include "app/screens.h"

#include <string>

namespace tarnwick {
namespace {

constexpr char kVertical = static_cast<char>(179);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kBottomRight = static_cast<char>(217);
constexpr char kTopLeft = static_cast<char>(218);
constexpr char kLowerHalf = static_cast<char>(220);

constexpr std::string_view kNotice1 = "Copyright (C) 2026 the Tarnwick developers";
constexpr std::string_view kNotice2 = "Free to use, copy and share";

void centred_line(Console& console, std::string_view line) {
  tab_to(console, 40 - static_cast<int>(line.size() / 2));
  put_line(console, line);
}

std::string box_row(char left, char right) {
  return std::string(11, ' ') + left + std::string(58, kHorizontal) + right;
}

std::string framed(std::string_view text) {
  return std::string(11, ' ') + kVertical + std::string(text) + kVertical;
}

}  // namespace

void show_banner(Console& console) {
  centred_line(console, kTitle);
  centred_line(console, kNotice1);
  centred_line(console, kNotice2);
}

void show_help(Console& console) {
  move_cursor(console, 7, 12);
  put_line(console, "Command Line Switches:");
  move_cursor(console, 8, 12);
  put_line(console, box_row(kTopLeft, kTopRight).substr(11));
  put_line(console, framed("  -M    Make a new Index and check for duplicate uploads. "));
  put_line(console, framed("  -C    Check for duplicate uploads." + std::string(22, ' ')));
  put_line(console, box_row(kBottomLeft, kBottomRight));
  put_line(console, "");
  put_line(console,
           std::string(12, ' ') + "Note:  This Tarnwick program  requires  a text file named ");
  const std::string indent(19, ' ');
  put_line(console, indent + "Tarnwick.Cfg to supply mandatory parameters.  This");
  put_line(console, indent + "file  must  reside in the  current  directory when");
  put_line(console, indent + "you  run the program  (Tarnwick).  See  the sample");
  put_line(console, indent + "Tarnwick.Cfg file supplied which contains comments");
  put_line(console, indent + "to help you configure the file to your system.");
}

void show_logging_header(Console& console) {
  move_cursor(console, 6, std::nullopt);
  put_line(console, "Program logging now on:");
  put_line(console, std::string(78, kLowerHalf));
  set_scroll_region(console, 8, 22);
}

void show_missing_config(Console& console, std::string_view name) {
  move_cursor(console, 12, 17);
  put_text(console, "Unable to locate Configuration File: ");
  put_line(console, name);
  move_cursor(console, cursor_row(console), 30);
  put_line(console, "Program terminated.");
}

}  // namespace tarnwick
