// The code-page-437 glyph table, and the frame diff: what changed between the frame last
// drawn and the model, as the bytes of cursor placements and glyphs.
#include "app/frame.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Unchanged cells between two changes that are drawn again rather than skipped with a
// cursor move, which costs about as many bytes.
constexpr int kRedrawnGap = 6;

// Code page 437, codes 0 to 255; code 0 shows as a blank.
constexpr std::string_view kGlyphs[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00a0",
};

// Code 0 and the space look the same, so a change between them draws nothing.
std::uint8_t look(std::uint8_t code) {
  return code == 0 ? std::uint8_t{' '} : code;
}

// Builds a frame's bytes, knowing where the terminal's cursor stands (row 0: not known).
struct FrameWriter {
  std::string bytes;
  TerminalSize size;
  int row = 0, column = 0;

  void move_to(int r, int c) {
    if (r == row && c == column) return;
    bytes += "\x1b[";
    bytes += std::to_string(r);
    bytes += ';';
    bytes += std::to_string(c);
    bytes += 'H';
    row = r;
    column = c;
  }

  // Draws one cell at the cursor. A glyph in the last column leaves the terminal about to
  // wrap; the cursor is placed again before anything else is drawn. In the bottom-right
  // cell, some terminals wrap and scroll at once, so auto-wrap is held off for it.
  void draw(std::uint8_t code) {
    const bool corner = row == size.rows && column == size.columns;
    if (corner) bytes += "\x1b[?7l";
    bytes += cp437_glyph(code);
    if (corner) bytes += "\x1b[?7h";
    if (column >= size.columns) {
      row = column = 0;
    } else {
      ++column;
    }
  }
};

}  // namespace

std::string_view cp437_glyph(std::uint8_t code) {
  return kGlyphs[code];
}

TerminalFrame frame_of(const Console& now, TerminalSize size) {
  TerminalFrame frame;
  for (int r = 1; r <= kScreenRows; ++r)
    frame.cells[static_cast<std::size_t>(r - 1)] = row_cells(now, r);
  frame.row = now.row;
  frame.column = now.column;
  frame.size = size;
  frame.valid = true;
  return frame;
}

std::string frame_update(const TerminalFrame& shown, const Console& now, TerminalSize size) {
  const bool whole = !shown.valid || shown.size != size;
  const auto same_cells = [&] {
    for (int r = 1; r <= kScreenRows; ++r)
      if (shown.cells[static_cast<std::size_t>(r - 1)] != row_cells(now, r)) return false;
    return true;
  };
  if (!whole && shown.row == now.row && shown.column == now.column && same_cells()) return {};
  FrameWriter out;
  out.size = size;
  if (whole) {
    // Default colours, then every cell of the terminal blank, beyond the 80x25 as well.
    out.bytes += "\x1b[m\x1b[H\x1b[2J";
    out.row = out.column = 1;
  }
  const std::size_t cleared = out.bytes.size();
  const int rows = std::min(size.rows, kScreenRows);
  const int columns = std::min(size.columns, kScreenColumns);
  for (int r = 1; r <= rows; ++r) {
    const auto& was = shown.cells[static_cast<std::size_t>(r - 1)];
    const ScreenRow& is = row_cells(now, r);
    const auto cell = [&](int c) { return is[static_cast<std::size_t>(c - 1)]; };
    const auto differs = [&](int c) {
      const std::uint8_t before =
          whole ? std::uint8_t{' '} : look(was[static_cast<std::size_t>(c - 1)]);
      return look(cell(c)) != before;
    };
    for (int c = 1; c <= columns; ++c) {
      if (!differs(c)) continue;
      int last = c;
      for (int k = c + 1; k <= columns && k - last <= kRedrawnGap; ++k) {
        if (differs(k)) last = k;
      }
      out.move_to(r, c);
      for (int k = c; k <= last; ++k)
        out.draw(cell(k));
      c = last;
    }
  }
  const bool drew = out.bytes.size() > cleared;
  // The visible cursor: column 80 in the pending wrap, and within the terminal.
  out.move_to(std::min(now.row, rows), std::min({now.column, kScreenColumns, columns}));
  if (!drew) return out.bytes;
  return "\x1b[?25l" + out.bytes + "\x1b[?25h";
}

}  // namespace tarnwick
