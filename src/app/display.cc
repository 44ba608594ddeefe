// The display: the model first, then the output.
#include "app/display.h"

#include "io/platform.h"

namespace tarnwick {
namespace {

// A change the model made, for the terminal to show when a frame is due.
void changed(Display& d) {
  if (d.kind == DisplayKind::terminal) show_change(d.terminal, d.model);
}

}  // namespace

void attach_display(Display& display, int fd) {
  if (is_terminal(fd)) {
    display.kind = DisplayKind::terminal;
    start_terminal(display.terminal, fd, display.model);
  } else {
    display.kind = DisplayKind::stream;
    display.stream.fd = fd;
  }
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
  if (display.kind == DisplayKind::stream) tab_to(display.stream, n);
  changed(display);
}

void put_text(Display& display, std::string_view piece) {
  if (piece.empty()) return;  // changes nothing, so no frame is due
  // Most pieces hold glyphs only: their bytes are looked at once, for the model and the
  // stream together.
  const bool stream = display.kind == DisplayKind::stream;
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
  if (display.kind == DisplayKind::stream) end_line(display.stream);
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
  }
}

}  // namespace tarnwick
