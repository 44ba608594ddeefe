// Terminal output: frames drawn from the console model, the bell, and the key prompt.
//
// A frame is the difference between what the terminal was last given and what the model
// holds now, sent in one write. Frames are paced by the clock: a change that comes before
// the next frame is due is only kept in the model, and the next frame draws it along with
// whatever else changed, so output that comes faster than a terminal can show it costs no
// more than the frames actually drawn.
#include "app/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/platform.h"

namespace tarnwick {
namespace {

constexpr std::int64_t kFrameIntervalMs = 33;
// A terminal that is slow to take a frame gets the next one later still, so the run keeps
// most of its time whatever the terminal's speed.
constexpr std::int64_t kSlowFrameFactor = 4;
// Unchanged cells between two changes that are drawn again rather than skipped with a
// cursor move, which costs about as many bytes.
constexpr int kRedrawnGap = 6;
constexpr int kTypeAheadPauseMs = 100;
// The bytes of one key (an arrow's escape sequence) arrive together; this long is allowed
// for the rest of them, which are then discarded with the key.
constexpr int kKeyTailMs = 30;
constexpr int kKeyPollMs = 200;

std::int64_t now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A terminal held by XOFF must not hold up a run that a signal asked to end.
    if (n < 0 && errno == EINTR && pending_interrupt() == 0) continue;
    if (n <= 0) return;  // a terminal that went away loses the screen, not the run
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

// The terminal's mode as the key prompt found it, put back on every way out.
struct SavedMode {
  int fd = -1;
  termios mode{};
  bool changed = false;

  void restore() {
    if (!changed) return;
    changed = false;
    while (::tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
  }
  ~SavedMode() { restore(); }
  SavedMode() = default;
  SavedMode(const SavedMode&) = delete;
  SavedMode& operator=(const SavedMode&) = delete;
};

// Sleeps for `ms`; an interrupting signal ends the sleep and throws Interrupted.
void pause_ms(int ms) {
  const std::int64_t until = now_ms() + ms;
  for (std::int64_t left = ms; left > 0; left = until - now_ms()) {
    if (::poll(nullptr, 0, static_cast<int>(left)) < 0) check_interrupt();
  }
}

}  // namespace

std::string_view cp437_glyph(std::uint8_t code) {
  return kGlyphs[code];
}

TerminalSize terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

TerminalFrame frame_of(const Console& now, TerminalSize size) {
  TerminalFrame frame;
  frame.cells = now.cells;
  frame.row = now.row;
  frame.column = now.column;
  frame.size = size;
  frame.valid = true;
  return frame;
}

std::string frame_update(const TerminalFrame& shown, const Console& now, TerminalSize size) {
  const bool whole = !shown.valid || shown.size != size;
  if (!whole && shown.cells == now.cells && shown.row == now.row && shown.column == now.column) {
    return {};
  }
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
    const auto& is = now.cells[static_cast<std::size_t>(r - 1)];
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

void start_terminal(Console& console) {
  console.shown.valid = false;
  console.next_frame_ms = 0;
}

void present_frame(Console& console, bool force) {
  if (console.output != ConsoleOutput::terminal) return;
  const std::int64_t started = now_ms();
  if (!force && started < console.next_frame_ms) return;
  const TerminalSize size = terminal_size(console.fd);
  const std::string bytes = frame_update(console.shown, console, size);
  if (bytes.empty()) return;
  write_all(console.fd, bytes);
  console.shown = frame_of(console, size);
  const std::int64_t done = now_ms();
  console.next_frame_ms = done + std::max(kFrameIntervalMs, kSlowFrameFactor * (done - started));
}

void sound_bell(Console& console) {
  if (console.output != ConsoleOutput::terminal) return;
  const std::int64_t now = now_ms();
  if (now < console.next_bell_ms) return;
  console.next_bell_ms = now + kFrameIntervalMs;
  write_all(console.fd, "\a");
}

void wait_for_key(int input_fd) {
  SavedMode saved;
  saved.fd = input_fd;
  if (::tcgetattr(input_fd, &saved.mode) != 0) return;
  termios raw = saved.mode;
  // One byte at a time, no echo. The interrupt key still raises SIGINT, but the keys that
  // would suspend or quit the process with the echo off are ordinary keys here, and so is
  // the key that would stop the terminal's output.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  saved.changed = true;  // set first: a mode half applied is put back as well
  if (::tcsetattr(input_fd, TCSANOW, &raw) != 0) return;

  // From here an Interrupted thrown by check_interrupt unwinds through `saved`, which puts
  // the mode back before the run ends.
  pause_ms(kTypeAheadPauseMs);
  ::tcflush(input_fd, TCIFLUSH);
  for (;;) {
    check_interrupt();
    // A signal that lands just before the poll starts is seen at the next round.
    pollfd ready{input_fd, POLLIN, 0};
    const int n = ::poll(&ready, 1, kKeyPollMs);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    char key;
    const ssize_t got = ::read(input_fd, &key, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;  // a key, or a terminal that hung up
  }
  pause_ms(kKeyTailMs);
  ::tcflush(input_fd, TCIFLUSH);
  saved.restore();
}

}  // namespace tarnwick
