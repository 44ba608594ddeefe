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

void centred_line(Display& display, std::string_view line) {
  tab_to(display, 40 - static_cast<int>(line.size() / 2));
  put_line(display, line);
}

std::string box_row(char left, char right) {
  return std::string(11, ' ') + left + std::string(58, kHorizontal) + right;
}

std::string framed(std::string_view text) {
  return std::string(11, ' ') + kVertical + std::string(text) + kVertical;
}

}  // namespace

void show_banner(Display& display) {
  centred_line(display, kTitle);
  centred_line(display, kNotice1);
  centred_line(display, kNotice2);
}

void show_help(Display& display) {
  move_cursor(display, 7, 12);
  put_line(display, "Command Line Switches:");
  move_cursor(display, 8, 12);
  put_line(display, box_row(kTopLeft, kTopRight).substr(11));
  put_line(display, framed("  -M    Make a new Index and check for duplicate uploads. "));
  put_line(display, framed("  -C    Check for duplicate uploads." + std::string(22, ' ')));
  put_line(display, box_row(kBottomLeft, kBottomRight));
  put_line(display, "");
  put_line(display,
           std::string(12, ' ') + "Note:  This Tarnwick program  requires  a text file named ");
  const std::string indent(19, ' ');
  put_line(display, indent + "Tarnwick.Cfg to supply mandatory parameters.  This");
  put_line(display, indent + "file  must  reside in the  current  directory when");
  put_line(display, indent + "you  run the program  (Tarnwick).  See  the sample");
  put_line(display, indent + "Tarnwick.Cfg file supplied which contains comments");
  put_line(display, indent + "to help you configure the file to your system.");
}

void show_logging_header(Display& display) {
  move_cursor(display, 6, std::nullopt);
  put_line(display, "Program logging now on:");
  put_line(display, std::string(78, kLowerHalf));
  set_scroll_region(display, 8, 22);
}

void show_missing_config(Display& display, std::string_view name) {
  move_cursor(display, 12, 17);
  put_text(display, "Unable to locate Configuration File: ");
  put_line(display, name);
  move_cursor(display, cursor_row(display), 30);
  put_line(display, "Program terminated.");
}

}  // namespace tarnwick
