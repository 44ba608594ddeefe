// The terminal output on a Windows console: frames drawn from the model with the console's
// cell API, the bell, the window's size, and the key prompt's raw keyboard.
//
// The console takes cells, not a byte stream: each frame writes the 80x25 (the part of it
// that fits the window) as UTF-16 glyphs of code page 437 with WriteConsoleOutputW, which
// acts on no control character, and places the cursor with SetConsoleCursorPosition.
// Escape sequences are not used: many consoles, wine's among them, do not take them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/frame.h"
#include "app/terminal.h"
#include "app/terminal_impl.h"
#include "io/platform.h"
#include "io/platform_win32.h"

namespace tarnwick {
namespace {

using terminal_detail::now_ms;

constexpr int kTypeAheadPauseMs = 100;
constexpr int kKeyTailMs = 30;
constexpr DWORD kKeyPollMs = 200;
constexpr DWORD kPauseSliceMs = 10;

// The UTF-16 glyph of each code-page-437 code, from the same table the POSIX terminal
// draws with; every glyph there is one character of the Basic Multilingual Plane.
const std::array<wchar_t, 256>& wide_glyphs() {
  static const std::array<wchar_t, 256> table = [] {
    std::array<wchar_t, 256> t{};
    for (int code = 0; code < 256; ++code) {
      const std::string_view glyph = cp437_glyph(static_cast<std::uint8_t>(code));
      wchar_t wide[2] = {L' ', L'\0'};
      MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), wide, 2);
      t[static_cast<std::size_t>(code)] = wide[0];
    }
    return t;
  }();
  return table;
}

bool screen_info(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO& info) {
  return GetConsoleScreenBufferInfo(h, &info) != 0;
}

// Sleeps for `ms`; an interrupt ends the sleep and throws Interrupted.
void pause_ms(int ms) {
  const std::int64_t until = now_ms() + ms;
  for (std::int64_t left = ms; left > 0; left = until - now_ms()) {
    check_interrupt();
    Sleep(static_cast<DWORD>(std::min<std::int64_t>(left, kPauseSliceMs)));
  }
  check_interrupt();
}

// Keys that are only held with another key: pressed alone, they are no answer to a prompt,
// as they send nothing on a POSIX terminal.
bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

// The console's input mode as the key prompt found it, put back on every way out.
struct SavedMode {
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  bool changed = false;

  void restore() {
    if (!changed) return;
    changed = false;
    SetConsoleMode(input, mode);
  }
  ~SavedMode() { restore(); }
  SavedMode() = default;
  SavedMode(const SavedMode&) = delete;
  SavedMode& operator=(const SavedMode&) = delete;
};

// Blanks the whole window in the console's own colours, beyond the 80x25 too.
void clear_window(HANDLE h, const CONSOLE_SCREEN_BUFFER_INFO& info) {
  const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    DWORD done = 0;
    const COORD at{info.srWindow.Left, y};
    FillConsoleOutputCharacterW(h, L' ', static_cast<DWORD>(width), at, &done);
    FillConsoleOutputAttribute(h, info.wAttributes, static_cast<DWORD>(width), at, &done);
  }
}

// Draws the cells of `frame` within `rows` x `columns` at the window's top left.
void draw_cells(HANDLE h, const CONSOLE_SCREEN_BUFFER_INFO& info, const TerminalFrame& frame,
                int rows, int columns) {
  const auto& glyphs = wide_glyphs();
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(rows * columns));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      CHAR_INFO& cell = cells[static_cast<std::size_t>(r * columns + c)];
      cell.Char.UnicodeChar =
          glyphs[frame.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]];
      cell.Attributes = info.wAttributes;
    }
  }
  SMALL_RECT area{info.srWindow.Left, info.srWindow.Top,
                  static_cast<SHORT>(info.srWindow.Left + columns - 1),
                  static_cast<SHORT>(info.srWindow.Top + rows - 1)};
  WriteConsoleOutputW(h, cells.data(), COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)},
                      COORD{0, 0}, &area);
}

}  // namespace

TerminalSize terminal_size(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_info(standard_handle(fd), info)) return {};
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return {};
  return {rows, columns};
}

namespace terminal_detail {

bool draw_frame(TerminalOutput& terminal, const Console& model) {
  const HANDLE h = standard_handle(terminal.fd);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_info(h, info)) return false;
  const TerminalSize size = terminal_size(terminal.fd);
  const TerminalFrame now = frame_of(model, size);
  const bool whole = !terminal.shown.valid || terminal.shown.size != size;
  const bool same_cells = terminal.shown.cells == now.cells;
  if (!whole && same_cells && terminal.shown.row == now.row &&
      terminal.shown.column == now.column) {
    return false;
  }
  const int rows = std::min(size.rows, kScreenRows);
  const int columns = std::min(size.columns, kScreenColumns);
  if (whole) clear_window(h, info);
  if (whole || !same_cells) draw_cells(h, info, now, rows, columns);
  // The visible cursor: column 80 in the pending wrap, and within the window.
  const int row = std::min(now.row, rows);
  const int column = std::min({now.column, kScreenColumns, columns});
  SetConsoleCursorPosition(h, COORD{static_cast<SHORT>(info.srWindow.Left + column - 1),
                                    static_cast<SHORT>(info.srWindow.Top + row - 1)});
  terminal.shown = now;
  return true;
}

void ring_bell(int fd) {
  DWORD done = 0;
  WriteConsoleW(standard_handle(fd), L"\a", 1, &done, nullptr);
}

}  // namespace terminal_detail

void wait_for_key(int input_fd) {
  SavedMode saved;
  saved.input = standard_handle(input_fd);
  if (!GetConsoleMode(saved.input, &saved.mode)) return;
  // One key at a time, no echo. Processed input stays on, so Ctrl+C is the interrupt and
  // not a key.
  const DWORD raw = (saved.mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) |
                    ENABLE_PROCESSED_INPUT;
  saved.changed = true;  // set first: a mode half applied is put back as well
  if (!SetConsoleMode(saved.input, raw)) return;

  // From here an Interrupted thrown by check_interrupt unwinds through `saved`, which puts
  // the mode back before the run ends.
  pause_ms(kTypeAheadPauseMs);
  FlushConsoleInputBuffer(saved.input);
  for (;;) {
    check_interrupt();
    const DWORD ready = WaitForSingleObject(saved.input, kKeyPollMs);
    if (ready == WAIT_TIMEOUT) continue;
    if (ready != WAIT_OBJECT_0) break;  // a console that went away
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(saved.input, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      break;
    }
  }
  pause_ms(kKeyTailMs);
  FlushConsoleInputBuffer(saved.input);
  saved.restore();
}

}  // namespace tarnwick
