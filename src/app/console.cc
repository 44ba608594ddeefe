// The console model: every operation changes cells, cursor and region only; drawing them
// is left to an output.
#include "app/console.h"

#include <cstring>

#include "io/run_error.h"

namespace tarnwick {
namespace {

// Blanked cells hold a space, whereas the slots of a new Console start at 0; row_text shows both
// as a space.
constexpr std::uint8_t kBlank = ' ';

// The column must be 1 to 80: kPendingWrap would point past the row's last cell, so callers end
// the line first.
std::uint8_t* cell_at(Console& c, int row, int column) {
  return &row_cells(c, row)[static_cast<std::size_t>(column - 1)];
}

// Column `to` is left out, so it may be kPendingWrap; an empty range draws nothing.
void blank_cells(Console& c, int row, int from, int to) {
  if (to > from) std::memset(cell_at(c, row, from), kBlank, static_cast<std::size_t>(to - from));
}

void blank_row(Console& c, int row) {
  row_cells(c, row).fill(kBlank);
}

// The region's top row leaves it and its slot comes back, blank, as the bottom row.
void scroll_region_up(Console& c) {
  std::uint8_t* const slot = c.slot_of.data();
  const std::uint8_t freed = slot[c.top - 1];
  // Each slot number is one byte, so the row count is the byte count. Region 2 to 4 with slots 1,
  // 2, 3 becomes 2, 3, 1.
  std::memmove(slot + c.top - 1, slot + c.top, static_cast<std::size_t>(c.bottom - c.top));
  slot[c.bottom - 1] = freed;
  blank_row(c, c.bottom);
}

// Glyphs with no acting byte among them, from the cursor on, wrapping as they go.
void draw_glyphs(Console& c, std::string_view run) {
  while (!run.empty()) {
    if (c.column == kPendingWrap) end_line(c);
    // Ending the line first leaves room for at least one glyph, so the loop advances. Five glyphs
    // at column 78 put three on this row and two on the next.
    const std::size_t n = std::min(run.size(), static_cast<std::size_t>(kPendingWrap - c.column));
    std::memcpy(cell_at(c, c.row, c.column), run.data(), n);
    c.column += static_cast<int>(n);
    run.remove_prefix(n);
  }
}

void act(Console& c, ByteAction action) {
  switch (action) {
    case ByteAction::glyph:
      break;  // drawn by draw_glyphs
    case ByteAction::bell:
      ++c.bells;
      break;
    case ByteAction::tab: {
      // From the pending wrap the tab acts on the next row, blanking columns 1 to 8. From column
      // 73 it blanks to 80 and leaves the wrap pending.
      if (c.column == kPendingWrap) end_line(c);
      const int stop = tab_stop_after(c.column);
      blank_cells(c, c.row, c.column, stop);
      c.column = stop;
      break;
    }
    case ByteAction::line_end:
      end_line(c);
      break;
    case ByteAction::region_top:
      c.row = c.top;
      c.column = 1;
      break;
    case ByteAction::blank_region:
      for (int r = c.top; r <= c.bottom; ++r)
        blank_row(c, r);
      c.row = c.top;
      c.column = 1;
      break;
    case ByteAction::right:
      // The pending wrap counts as column 80 here. On the region's bottom row or row 25 the cursor
      // stops there and nothing scrolls.
      if (c.column >= kScreenColumns) {
        if (c.row == c.bottom || c.row == kScreenRows) {
          c.column = kScreenColumns;
        } else {
          ++c.row;
          c.column = 1;
        }
      } else {
        ++c.column;
      }
      break;
    case ByteAction::left:
      if (c.column == kPendingWrap) {
        // The glyph just drawn is in column 80, so one left of that is 79.
        c.column = kScreenColumns - 1;
      } else if (c.column > 1) {
        --c.column;
      } else if (c.row != c.top && c.row > 1) {
        --c.row;
        c.column = kScreenColumns;
      }
      break;
    case ByteAction::up:
      // Row 25 below the region is not its top, so the cursor can climb from there into the
      // region.
      if (c.row != c.top && c.row > 1) --c.row;
      break;
    case ByteAction::down:
      if (c.row != c.bottom && c.row < kScreenRows) ++c.row;
      break;
  }
}

}  // namespace

void clear_screen(Console& console) {
  for (int r = 1; r <= kScreenRows; ++r)
    blank_row(console, r);
  console.top = 1;
  console.bottom = 24;
  console.row = console.column = 1;
  ++console.clears;
}

void move_cursor(Console& console, std::optional<int> row, std::optional<int> column) {
  const int r = row.value_or(console.row);
  const int c = column.value_or(console.column);
  // Both checks come before either assignment, so a refused move leaves the cursor alone. A
  // left-out column goes unchecked, as it may be the pending wrap.
  if (row && !((r >= console.top && r <= console.bottom) || r == kScreenRows)) {
    throw_run_error(kIllegalFunctionCall);
  }
  if (column && (c < 1 || c > kScreenColumns)) throw_run_error(kIllegalFunctionCall);
  console.row = r;
  console.column = c;
}

int cursor_row(const Console& console) {
  if (console.column != kPendingWrap) return console.row;
  // This must agree with end_line, which goes to the region's bottom row from there and from row
  // 25.
  if (console.row == console.bottom || console.row == kScreenRows) return console.bottom;
  return console.row + 1;
}

void set_scroll_region(Console& console, int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kScreenRows) throw_run_error(kIllegalFunctionCall);
  console.top = top;
  console.bottom = bottom;
  console.row = top;
  console.column = 1;
}

void tab_to(Console& console, int n) {
  const int target = tab_target(n);
  // The pending wrap is beyond every target, so it ends the line too. From column 20, tab_to(10)
  // blanks columns 1 to 9 of the next row.
  if (console.column > target) end_line(console);
  blank_cells(console, console.row, console.column, target);
  console.column = target;
}

void put_text(Console& console, std::string_view piece) {
  if (piece.empty()) return;
  // The fit rule is applied once, to the whole length with acting bytes counted. At column 70, 11
  // bytes stay and 12 start a new line.
  if (starts_new_line(console.column, piece.size())) end_line(console);
  while (!piece.empty()) {
    // A run of 0 means that the first byte acts, so act is not handed a glyph from here.
    const std::size_t run = glyph_run(piece);
    if (run > 0) {
      draw_glyphs(console, piece.substr(0, run));
      piece.remove_prefix(run);
    } else {
      act(console, byte_action(static_cast<std::uint8_t>(piece.front())));
      piece.remove_prefix(1);
    }
  }
}

void put_glyphs(Console& console, std::string_view piece) {
  // The usual piece fits the rest of the row: no line end by the fit rule, no wrap.
  if (!piece.empty() && piece.size() <= static_cast<std::size_t>(kPendingWrap - console.column)) {
    // At the pending wrap the room is 0, so no piece gets here with a column outside the row.
    std::memcpy(cell_at(console, console.row, console.column), piece.data(), piece.size());
    console.column += static_cast<int>(piece.size());
    return;
  }
  if (piece.empty()) return;
  if (starts_new_line(console.column, piece.size())) end_line(console);
  draw_glyphs(console, piece);
}

void end_line(Console& console) {
  if (console.row == console.bottom || console.row == kScreenRows) {
    // From row 25 below the region, the cursor joins the region's bottom row; row 25 keeps its
    // cells.
    console.row = console.bottom;
    scroll_region_up(console);
  } else {
    ++console.row;
  }
  console.column = 1;
}

// A piece that ends in column 80 leaves only a pending wrap, so end_line adds no empty row after
// it.
void put_line(Console& console, std::string_view piece) {
  put_text(console, piece);
  end_line(console);
}

std::string row_text(const Console& console, int row) {
  std::string text;
  for (const std::uint8_t ch : row_cells(console, row)) {
    text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return text;
}

}  // namespace tarnwick
