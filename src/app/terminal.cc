// Terminal output: each frame redraws the 80x25 model in one write.
#include "app/terminal.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarnwick {
namespace {

constexpr std::int64_t kFrameIntervalMs = 33;

std::int64_t now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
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

}  // namespace

std::string_view cp437_glyph(std::uint8_t code) {
  return kGlyphs[code];
}

void start_terminal(Console& console) {
  console.shown.valid = false;
}

void present_frame(Console& console, bool force) {
  const std::int64_t now = now_ms();
  if (!force && now - console.last_frame_ms < kFrameIntervalMs) return;
  console.last_frame_ms = now;
  std::string frame = "\x1b[?25l";
  for (int r = 1; r <= kScreenRows; ++r) {
    frame += "\x1b[" + std::to_string(r) + ";1H";
    for (const std::uint8_t ch : console.cells[static_cast<std::size_t>(r - 1)]) {
      frame += cp437_glyph(ch);
    }
  }
  const int column = console.column > kScreenColumns ? kScreenColumns : console.column;
  frame += "\x1b[" + std::to_string(console.row) + ";" + std::to_string(column) + "H\x1b[?25h";
  write_all(console.fd, frame);
  console.shown.cells = console.cells;
  console.shown.row = console.row;
  console.shown.column = console.column;
  console.shown.valid = true;
}

void sound_bell(Console& console) {
  if (console.output == ConsoleOutput::terminal) write_all(console.fd, "\a");
}

void wait_for_key(int input_fd) {
  termios saved;
  if (::tcgetattr(input_fd, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(input_fd, TCSAFLUSH, &raw);
  ::usleep(100 * 1000);
  ::tcflush(input_fd, TCIFLUSH);
  char key;
  while (::read(input_fd, &key, 1) < 0 && errno == EINTR) {
  }
  ::tcsetattr(input_fd, TCSAFLUSH, &saved);
}

}  // namespace tarnwick
