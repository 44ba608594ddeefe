// Frames: what a terminal shows of the console model, and the change that turns one frame
// into the next, as cells to draw and as the bytes that draw them on a terminal that takes
// escape sequences. Pure functions of their arguments; each system's terminal file draws
// the change (terminal_posix.cc, terminal_win32.cc).
//
// Only glyphs from the table and the few sequences a frame is made of (cursor placement,
// the clearing of the screen, default colours, the cursor hidden while a frame is drawn,
// auto-wrap held off for the bottom-right cell) ever reach the terminal, so no byte of
// data can act on it as a control character.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// Columns `first` to `last` (from 1) of `row`: cells a frame draws.
struct CellSpan {
  int row = 0, first = 0, last = 0;
};

/// What one frame draws on the terminal.
struct FrameChange {
  TerminalFrame frame;          ///< what the terminal shows once the change is drawn
  bool clear = false;           ///< the whole terminal is blanked first, beyond the 80x25 too
  std::vector<CellSpan> spans;  ///< the cells of `frame` to draw, in order
  int row = 0, column = 0;      ///< where the terminal's cursor goes last
};

/// The UTF-8 text of the code-page-437 glyph of `code` (code 0 is a blank).
std::string_view cp437_glyph(std::uint8_t code);

/// What turns a terminal of `size` showing `shown` into one showing the cells and cursor of
/// `now`: the cells that changed, within the part of the 80x25 that fits (the whole terminal
/// cleared first when `shown` is not valid or was drawn for another size), and the visible
/// cursor (column 80 in the pending wrap, and within the terminal). Nothing when nothing
/// changed.
std::optional<FrameChange> frame_change(const TerminalFrame& shown, const Console& now,
                                        TerminalSize size);

/// The bytes that draw `change` in one write. Never makes the terminal scroll.
std::string frame_bytes(const FrameChange& change);

}  // namespace tarnwick
