// What each platform's terminal output provides to the shared part in terminal.cc, which
// paces the frames and the bells. Only the terminal files include this.
#pragma once

#include <cstdint>

#include "app/console.h"
#include "app/terminal.h"

namespace tarnwick::terminal_detail {

/// A monotonic clock, in milliseconds.
std::int64_t now_ms();

/// Draws on the terminal what changed between `terminal.shown` and `model` and makes the
/// result the frame shown; false when nothing needed drawing.
bool draw_frame(TerminalOutput& terminal, const Console& model);

/// Sounds the terminal's bell once.
void ring_bell(int fd);

}  // namespace tarnwick::terminal_detail
