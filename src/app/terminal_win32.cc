// The terminal on a Windows console: a frame drawn with the console's cell API, text, the
// window's size, and the key prompt's keyboard through the console's input mode.
//
// The console takes cells, not a byte stream: a frame writes its spans as UTF-16 glyphs of
// code page 437 with WriteConsoleOutputW, which acts on no control character, and places
// the cursor with SetConsoleCursorPosition. Escape sequences are not used: many consoles,
// wine's among them, do not take them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/terminal.h"
#include "app/terminal_impl.h"
#include "io/platform_win32.h"

namespace tarnwick {
namespace {

// Ctrl+C does not cut a Sleep short: a pause passes in slices this long.
constexpr int kPauseSliceMs = 10;

// The UTF-16 glyph of each code-page-437 code; every glyph of the table is one character
// of the Basic Multilingual Plane.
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

// Draws the cells of one span of `frame`, counted from the window's top left.
void draw_span(HANDLE h, const CONSOLE_SCREEN_BUFFER_INFO& info, const TerminalFrame& frame,
               const CellSpan& span) {
  const auto& glyphs = wide_glyphs();
  const ScreenRow& row = frame.cells[static_cast<std::size_t>(span.row - 1)];
  std::vector<CHAR_INFO> cells;
  for (int c = span.first; c <= span.last; ++c) {
    CHAR_INFO cell{};
    cell.Char.UnicodeChar = glyphs[row[static_cast<std::size_t>(c - 1)]];
    cell.Attributes = info.wAttributes;
    cells.push_back(cell);
  }
  const auto y = static_cast<SHORT>(info.srWindow.Top + span.row - 1);
  SMALL_RECT area{static_cast<SHORT>(info.srWindow.Left + span.first - 1), y,
                  static_cast<SHORT>(info.srWindow.Left + span.last - 1), y};
  WriteConsoleOutputW(h, cells.data(), COORD{static_cast<SHORT>(cells.size()), 1}, COORD{0, 0},
                      &area);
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

}  // namespace

TerminalSize terminal_size(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(standard_handle(fd), &info)) return {};
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (rows <= 0 || columns <= 0) return {};
  return {rows, columns};
}

namespace terminal_detail {

void draw_frame(int fd, const FrameChange& change) {
  const HANDLE h = standard_handle(fd);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(h, &info)) return;
  if (change.clear) clear_window(h, info);
  for (const CellSpan& span : change.spans)
    draw_span(h, info, change.frame, span);
  SetConsoleCursorPosition(h, COORD{static_cast<SHORT>(info.srWindow.Left + change.column - 1),
                                    static_cast<SHORT>(info.srWindow.Top + change.row - 1)});
}

void write_text(int fd, std::string_view text) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  write_console_wide(standard_handle(fd), wide);
}

struct SavedMode {
  HANDLE input;
  DWORD mode;
};

void PutBack::operator()(SavedMode* saved) const {
  SetConsoleMode(saved->input, saved->mode);
  delete saved;
}

KeyMode enter_key_mode(int fd) {
  const HANDLE input = standard_handle(fd);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return nullptr;
  KeyMode saved(new SavedMode{input, mode});  // from here, a mode half applied is put back too
  // One key at a time, no echo. Processed input stays on, so Ctrl+C is the interrupt and
  // not a key.
  const DWORD keys =
      (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) | ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(input, keys)) return nullptr;
  return saved;
}

void discard_input(int fd) {
  FlushConsoleInputBuffer(standard_handle(fd));
}

Waited wait_input(int fd, int ms) {
  if (fd == kNoInput) {
    Sleep(static_cast<DWORD>(std::min(ms, kPauseSliceMs)));
    return Waited::nothing;
  }
  switch (WaitForSingleObject(standard_handle(fd), static_cast<DWORD>(ms))) {
    case WAIT_OBJECT_0:
      return Waited::input;
    case WAIT_TIMEOUT:
      return Waited::nothing;
    default:
      return Waited::gone;
  }
}

KeyRead read_key(int fd) {
  INPUT_RECORD record;
  DWORD got = 0;
  if (!ReadConsoleInputW(standard_handle(fd), &record, 1, &got)) return KeyRead::gone;
  if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
      !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
    return KeyRead::key;
  }
  return KeyRead::not_a_key;
}

}  // namespace terminal_detail
}  // namespace tarnwick
