// The 80x25 text console as a model: its cells, its cursor with the pending wrap, its
// scrolling region, the fit rule and what the control codes do. It knows nothing of where
// it is shown: an output (stream_output.h, terminal.h) takes what the model did, and
// display.h hands every operation to both.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
/// The pending wrap: after a glyph in column 80 the cursor stays on its row in this column,
/// one past the last, and the next glyph first ends the line.
inline constexpr int kPendingWrap = kScreenColumns + 1;

/// What a byte of a piece does; every byte that does not act is drawn as a glyph.
enum class ByteAction : std::uint8_t {
  glyph,         ///< drawn in the cell at the cursor
  bell,          ///< code 7: the bell sounds
  tab,           ///< code 9: blanks up to the next tab stop
  line_end,      ///< codes 10 and 13: the line ends
  region_top,    ///< code 11: cursor to column 1 of the region's top row
  blank_region,  ///< code 12: the region blanked, cursor to its top row
  right,         ///< code 28: cursor one column right
  left,          ///< code 29: cursor one column left
  up,            ///< code 30: cursor one row up
  down,          ///< code 31: cursor one row down
};

/// The action of every byte: the one list of the bytes that act.
inline constexpr std::array<ByteAction, 256> kByteActions = [] {
  std::array<ByteAction, 256> actions{};  // ByteAction::glyph
  actions[7] = ByteAction::bell;
  actions[9] = ByteAction::tab;
  actions[10] = actions[13] = ByteAction::line_end;
  actions[11] = ByteAction::region_top;
  actions[12] = ByteAction::blank_region;
  actions[28] = ByteAction::right;
  actions[29] = ByteAction::left;
  actions[30] = ByteAction::up;
  actions[31] = ByteAction::down;
  return actions;
}();

/// The bytes from this code up never act, which lets runs of glyphs be found quickly.
inline constexpr int kFirstGlyphOnly = 32;
static_assert(std::all_of(kByteActions.begin() + kFirstGlyphOnly, kByteActions.end(),
                          [](ByteAction a) { return a == ByteAction::glyph; }));

/// What byte `ch` does.
constexpr ByteAction byte_action(std::uint8_t ch) {
  return kByteActions[ch];
}

/// The number of bytes at the start of `text` that are glyphs.
inline std::size_t glyph_run(std::string_view text) {
  // Every piece the program shows passes here, on the model and again on a stream, so the
  // bytes from kFirstGlyphOnly up are passed over eight at a time: a word flags the bytes
  // below it (the lowest flag is exact), and only flagged bytes are looked up in the table.
  static_assert(kFirstGlyphOnly == 0x20);
  constexpr bool kWords = std::endian::native == std::endian::little;
  constexpr std::uint64_t kLow = 0x2020202020202020, kHigh = 0x8080808080808080;
  const auto flags_at = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    return (word - kLow) & ~word & kHigh;
  };
  const std::size_t size = text.size();
  std::size_t n = 0;
  for (;;) {
    std::uint64_t flags = 0;
    while (kWords && n + 8 <= size && (flags = flags_at(n)) == 0)
      n += 8;
    if (kWords && flags == 0 && n < size && size >= 8) {
      // The last bytes, in a word that overlaps the one before; flags below `n` are cut.
      const std::size_t at = size - 8;
      flags = flags_at(at) >> (8 * (n - at)) << (8 * (n - at));
      n = at + 8;
      if (flags != 0) n = at;
    }
    if (flags != 0) {
      n += static_cast<std::size_t>(std::countr_zero(flags) / 8);
    } else {
      while (n < size && static_cast<std::uint8_t>(text[n]) >= kFirstGlyphOnly)
        ++n;
      if (n == size) return n;
    }
    if (byte_action(static_cast<std::uint8_t>(text[n])) != ByteAction::glyph) return n;
    ++n;  // a code below kFirstGlyphOnly that does not act
  }
}

/// The fit rule: a piece of `length` bytes (not 0) starts on a new line unless the line's
/// `column` is 1, or it is shorter than 256 bytes and fits in what is left of the line.
constexpr bool starts_new_line(int column, std::size_t length) {
  const int room = std::max(0, kPendingWrap - column);
  return column != 1 && (length > static_cast<std::size_t>(room) || length >= 256);
}

/// The column that code 9 moves a line's `column` to: the next tab stop (9, 17, ..., 73),
/// or the pending wrap from column 73 on (a column already past it is kept).
constexpr int tab_stop_after(int column) {
  return column < 73 ? (column + 7) / 8 * 8 + 1 : std::max(column, kPendingWrap);
}

/// The column that tab_to(n) reaches: n counted round the 80 columns, at least 1.
constexpr int tab_target(int n) {
  return (std::max(n, 1) - 1) % kScreenColumns + 1;
}

/// The cells of one row, columns 1 to 80; each holds a code-page-437 character.
using ScreenRow = std::array<std::uint8_t, kScreenColumns>;

/// The console model.
struct Console {
  /// Row r's cells are slots[slot_of[r - 1]] (see row_cells): the region scrolls by
  /// renumbering its rows, not by moving their cells, since a long run scrolls every line.
  std::array<ScreenRow, kScreenRows> slots{};
  /// The slot of each row, rows 1 to 25 in order.
  std::array<std::uint8_t, kScreenRows> slot_of = [] {
    std::array<std::uint8_t, kScreenRows> order{};
    for (std::size_t r = 0; r < order.size(); ++r)
      order[r] = static_cast<std::uint8_t>(r);
    return order;
  }();
  int row = 1;     ///< 1 to 25
  int column = 1;  ///< 1 to 80, or kPendingWrap
  int top = 1;     ///< scrolling region
  int bottom = 24;
  std::uint64_t bells = 0;   ///< bells sounded (code 7) since the start, for an output to take
  std::uint64_t clears = 0;  ///< clear_screen calls since the start, for an output to take
};

/// Blanks every cell; region rows 1 to 24; cursor at row 1, column 1.
void clear_screen(Console& console);

/// Moves the cursor; a left-out row or column keeps its value. The row must lie in the
/// scrolling region or be 25, the column 1 to 80; otherwise raises Illegal function call.
void move_cursor(Console& console, std::optional<int> row, std::optional<int> column);

/// The row on which the next drawn character will appear.
int cursor_row(const Console& console);

/// Sets the scrolling region (1 <= top <= bottom <= 25, else raises Illegal function
/// call); cursor to its top.
void set_scroll_region(Console& console, int top, int bottom);

/// Draws spaces up to column tab_target(n), ending the line first when beyond it.
void tab_to(Console& console, int n);

/// Places `piece` by the fit rule, then draws or acts on its bytes; a piece is one string
/// handed over whole, which the fit rule keeps on one line where it can.
void put_text(Console& console, std::string_view piece);

/// put_text for a piece of glyphs only (glyph_run(piece) == piece.size()), not looked at again.
void put_glyphs(Console& console, std::string_view piece);

/// Cursor to column 1 of the next row; on the region's bottom row the region scrolls.
void end_line(Console& console);

/// put_text, then end_line.
void put_line(Console& console, std::string_view piece);

/// The cells of `row` (1 to 25).
inline const ScreenRow& row_cells(const Console& console, int row) {
  return console.slots[console.slot_of[static_cast<std::size_t>(row - 1)]];
}

/// The cells of `row` (1 to 25), to be changed.
inline ScreenRow& row_cells(Console& console, int row) {
  return console.slots[console.slot_of[static_cast<std::size_t>(row - 1)]];
}

/// The text of one row as shown: each cell's byte, code 0 as a space.
std::string row_text(const Console& console, int row);

}  // namespace tarnwick
