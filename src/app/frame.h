// Frames: what a terminal shows of the console model, and the bytes that turn one frame
// into the next. Pure functions of their arguments; writing the bytes is terminal_posix.cc's.
//
// Only glyphs from the table and the few sequences a frame is made of (cursor placement,
// the clearing of the screen, default colours, the cursor hidden while a frame is drawn,
// auto-wrap held off for the bottom-right cell) ever reach the terminal, so no byte of
// data can act on it as a control character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/console.h"

namespace tarnwick {

/// The size of a terminal, in character cells.
struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  bool operator==(const TerminalSize&) const = default;
};

/// What the terminal shows now, so that only changes are drawn.
struct TerminalFrame {
  /// cells[row - 1]: the rows as drawn.
  std::array<ScreenRow, kScreenRows> cells{};
  int row = 0, column = 0;  ///< the model's cursor when the frame was drawn
  TerminalSize size;        ///< the terminal's size it was drawn for
  bool valid = false;       ///< false until a whole frame has been drawn since a clear
};

/// The UTF-8 text of the code-page-437 glyph of `code` (code 0 is a blank).
std::string_view cp437_glyph(std::uint8_t code);

/// The frame that the model `now` makes on a terminal of `size`.
TerminalFrame frame_of(const Console& now, TerminalSize size);

/// The bytes that turn a terminal of `size` showing `shown` into one showing the cells and
/// cursor of `now`: only what changed, drawn within the part of the 80x25 that fits, the
/// whole terminal cleared first when `shown` is not valid or was drawn for another size.
/// Empty when nothing changed. Never makes the terminal scroll.
std::string frame_update(const TerminalFrame& shown, const Console& now, TerminalSize size);

}  // namespace tarnwick
