// The display: the model first, then the output.
#include "app/display.h"

#include "io/platform.h"

namespace tarnwick {
namespace {

bool has_stream(const Display& d) {
  return d.kind == DisplayKind::stream || d.kind == DisplayKind::terminal_stream;
}

// A change the model made, for a terminal to show when it is due.
void changed(Display& d) {
  if (d.kind == DisplayKind::terminal) show_change(d.terminal, d.model);
  if (d.kind == DisplayKind::terminal_stream) present_stream(d.terminal, d.stream, false);
}

}  // namespace

void attach_display(Display& display, int fd) {
  if (!is_terminal(fd)) {
    display.kind = DisplayKind::stream;
    display.stream.fd = fd;
    return;
  }
  const TerminalSize size = terminal_size(fd);
  const bool fits = size.rows >= kScreenRows && size.columns >= kScreenColumns;
  // The stream's own descriptor stays -1: its bytes reach the terminal as text only.
  display.kind = fits ? DisplayKind::terminal : DisplayKind::terminal_stream;
  start_terminal(display.terminal, fd, display.model);
}

void clear_screen(Display& display) {
  clear_screen(display.model);
  changed(display);
}

void move_cursor(Display& display, std::optional<int> row, std::optional<int> column) {
  move_cursor(display.model, row, column);
  changed(display);
}

int cursor_row(const Display& display) {
  return cursor_row(display.model);
}

void set_scroll_region(Display& display, int top, int bottom) {
  set_scroll_region(display.model, top, bottom);
  changed(display);
}

void tab_to(Display& display, int n) {
  tab_to(display.model, n);
  if (has_stream(display)) tab_to(display.stream, n);
  changed(display);
}

void put_text(Display& display, std::string_view piece) {
  if (piece.empty()) return;  // changes nothing, so no frame is due
  // Most pieces hold glyphs only: their bytes are looked at once, for the model and the
  // stream together.
  const bool stream = has_stream(display);
  if (glyph_run(piece) == piece.size()) {
    put_glyphs(display.model, piece);
    if (stream) put_glyphs(display.stream, piece);
  } else {
    put_text(display.model, piece);
    if (stream) put_text(display.stream, piece);
  }
  changed(display);
}

void end_line(Display& display) {
  end_line(display.model);
  if (has_stream(display)) end_line(display.stream);
  changed(display);
}

void put_line(Display& display, std::string_view piece) {
  put_text(display, piece);
  end_line(display);
}

void flush_display(Display& display) {
  switch (display.kind) {
    case DisplayKind::model:
      break;
    case DisplayKind::stream:
      flush_stream(display.stream);
      break;
    case DisplayKind::terminal:
      present_frame(display.terminal, display.model, true);
      break;
    case DisplayKind::terminal_stream:
      present_stream(display.terminal, display.stream, true);
      break;
  }
}

void continue_below(Display& display) {
  if (display.kind != DisplayKind::terminal) return;
  // The stream has taken nothing so far, so it starts in column 1, where the text written
  // beside the display left the terminal's cursor.
  display.kind = DisplayKind::terminal_stream;
}

}  // namespace tarnwick
