// The code-page-437 glyph table, and the frame diff: what changed between the frame last
// drawn and the model, as cells and as the bytes of cursor placements and glyphs.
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

  // A glyph in the last column leaves the terminal about to wrap; the cursor is placed
  // again before anything else is drawn. In the bottom-right cell, some terminals wrap and
  // scroll at once, so auto-wrap is held off for it.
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

std::optional<FrameChange> frame_change(const TerminalFrame& shown, const Console& now,
                                        TerminalSize size) {
  FrameChange change;
  change.frame = frame_of(now, size);
  const TerminalFrame& next = change.frame;
  change.clear = !shown.valid || shown.size != size;
  if (!change.clear && shown.row == next.row && shown.column == next.column &&
      shown.cells == next.cells) {
    return std::nullopt;
  }
  const int rows = std::min(size.rows, kScreenRows);
  const int columns = std::min(size.columns, kScreenColumns);
  for (int r = 1; r <= rows; ++r) {
    const ScreenRow& was = shown.cells[static_cast<std::size_t>(r - 1)];
    const ScreenRow& is = next.cells[static_cast<std::size_t>(r - 1)];
    const auto differs = [&](int c) {
      const auto at = static_cast<std::size_t>(c - 1);
      return look(is[at]) != (change.clear ? std::uint8_t{' '} : look(was[at]));
    };
    for (int c = 1; c <= columns; ++c) {
      if (!differs(c)) continue;
      int last = c;
      for (int k = c + 1; k <= columns && k - last <= kRedrawnGap; ++k) {
        if (differs(k)) last = k;
      }
      change.spans.push_back({r, c, last});
      c = last;
    }
  }
  change.row = std::min(now.row, rows);
  change.column = std::min({now.column, kScreenColumns, columns});
  return change;
}

std::string frame_bytes(const FrameChange& change) {
  FrameWriter out;
  out.size = change.frame.size;
  if (change.clear) {
    // Default colours, then every cell of the terminal blank, beyond the 80x25 as well.
    out.bytes += "\x1b[m\x1b[H\x1b[2J";
    out.row = out.column = 1;
  }
  for (const CellSpan& span : change.spans) {
    const ScreenRow& cells = change.frame.cells[static_cast<std::size_t>(span.row - 1)];
    out.move_to(span.row, span.first);
    for (int c = span.first; c <= span.last; ++c)
      out.draw(cells[static_cast<std::size_t>(c - 1)]);
  }
  out.move_to(change.row, change.column);
  if (change.spans.empty()) return out.bytes;
  return "\x1b[?25l" + out.bytes + "\x1b[?25h";
}

}  // namespace tarnwick
