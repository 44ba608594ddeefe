// What each system's terminal file (terminal_posix.cc, terminal_win32.cc) provides to the
// shared part in terminal.cc: drawing a frame, writing text, and the four primitives of the
// key prompt. Only the terminal files include this.
#pragma once

#include <memory>
#include <string_view>

#include "app/frame.h"

namespace tarnwick::terminal_detail {

/// Draws `change` on the terminal `fd`; a terminal that went away loses it.
void draw_frame(int fd, const FrameChange& change);

/// Writes UTF-8 `text` (glyphs, line ends, tabs and bells only) on the terminal `fd`.
void write_text(int fd, std::string_view text);

/// A terminal's keyboard mode as the key prompt found it; each system defines it.
struct SavedMode;

/// Puts the saved mode back on its terminal, then frees it.
struct PutBack {
  void operator()(SavedMode* saved) const;
};

/// A terminal in the key prompt's mode, put back as it was when this goes.
using KeyMode = std::unique_ptr<SavedMode, PutBack>;

/// Switches the terminal `fd` to one key at a time without echo, the interrupt key still
/// an interrupt; null when `fd` is not a terminal or would not switch (nothing is left
/// changed then).
KeyMode enter_key_mode(int fd);

/// Drops the keys that have reached the terminal `fd` and are not read yet.
void discard_input(int fd);

/// What a wait for input saw.
enum class Waited {
  nothing,  ///< the time passed, or the wait was cut short
  input,    ///< input is there to be read
  gone,     ///< the terminal went away
};

/// Stands for no terminal in wait_input: only the time passes.
inline constexpr int kNoInput = -1;

/// Waits up to `ms` for input on the terminal `fd` (or for the time alone, with kNoInput).
/// It may return sooner: a signal cuts it short, and a system whose waits an interrupt does
/// not cut short waits in slices, so that the caller checks often.
Waited wait_input(int fd, int ms);

/// What reading one input event gave.
enum class KeyRead {
  key,        ///< a key was pressed
  not_a_key,  ///< nothing that answers a prompt: a modifier key, a key let go, a cut-short read
  gone,       ///< the terminal went away
};

/// Reads one input event from the terminal `fd`, which wait_input found ready.
KeyRead read_key(int fd);

}  // namespace tarnwick::terminal_detail
