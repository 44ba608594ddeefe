// The 80x25 text console: a model of its cells, cursor and scrolling region, and the two
// ways it reaches standard output: as a plain byte stream when output is redirected, or
// drawn on a terminal. The model is the one truth; the outputs only show it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
/// The column of the pending wrap: a glyph was just drawn in column 80.
inline constexpr int kPendingWrap = kScreenColumns + 1;

/// Where the console's output goes.
enum class ConsoleOutput {
  model,     ///< nowhere: the cells are kept and nothing is written (tests)
  stream,    ///< standard output is not a terminal: text goes out as bytes
  terminal,  ///< standard output is a terminal: the cells are drawn on it
};

/// The size of a terminal, in character cells.
struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  bool operator==(const TerminalSize&) const = default;
};

/// What the terminal shows now, so that only changes are drawn.
struct TerminalFrame {
  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> cells{};
  int row = 0, column = 0;  ///< the model's cursor when the frame was drawn
  TerminalSize size;        ///< the terminal's size it was drawn for
  bool valid = false;       ///< false until a whole frame has been drawn since a clear
};

/// The console and its state.
struct Console {
  /// cells[row - 1][column - 1]; each holds a code-page-437 character.
  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> cells{};
  int row = 1;
  int column = 1;  ///< 1 to 80, or kPendingWrap
  int top = 1;     ///< scrolling region
  int bottom = 24;

  ConsoleOutput output = ConsoleOutput::model;
  int fd = -1;            ///< descriptor written to; -1 keeps the bytes in `pending`
  std::string pending;    ///< bytes not yet written
  int stream_column = 1;  ///< the column on the stream's own current line

  TerminalFrame shown;             ///< terminal: the frame last drawn
  std::int64_t next_frame_ms = 0;  ///< terminal: no frame is drawn before this time
  std::int64_t next_bell_ms = 0;   ///< terminal: no bell sounds before this time
};

/// Sets up `console` for standard output: a stream when it is not a terminal.
void attach_console(Console& console, int fd);

/// Blanks every cell; region rows 1 to 24; cursor at row 1, column 1.
void clear_screen(Console& console);

/// Moves the cursor; a left-out row or column keeps its value. The row must lie in the
/// scrolling region or be 25, the column 1 to 80; otherwise raises 5.
void move_cursor(Console& console, std::optional<int> row, std::optional<int> column);

/// The row on which the next drawn character will appear.
int cursor_row(const Console& console);

/// Sets the scrolling region (1 <= top <= bottom <= 25, else raises 5); cursor to its top.
void set_scroll_region(Console& console, int top, int bottom);

/// Draws spaces up to column ((n - 1) mod 80) + 1, ending the line first when beyond it.
void tab_to(Console& console, int n);

/// Places `piece` by the fit rule, then draws or acts on its characters.
void put_text(Console& console, std::string_view piece);

/// Cursor to column 1 of the next row; on the region's bottom row the region scrolls.
void end_line(Console& console);

/// put_text, then end_line.
void put_line(Console& console, std::string_view piece);

/// Writes out everything: the stream's bytes, or a last frame on the terminal.
void flush_console(Console& console);

/// The text of one row as shown: each cell's byte, code 0 as a space.
std::string row_text(const Console& console, int row);

}  // namespace tarnwick
