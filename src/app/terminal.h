// The console on a real terminal: frames drawn from the model at a pace the terminal keeps
// up with, the bell, the stream drawn as text on a terminal too small for the screen, and
// the key prompt. Everything here is the same on every system; what a system has to
// provide is the handful of primitives in terminal_impl.h.
#pragma once

#include <cstdint>

#include "app/console.h"
#include "app/frame.h"
#include "app/stream_output.h"

namespace tarnwick {

/// The terminal output's state.
struct TerminalOutput {
  int fd = -1;                     ///< the terminal written to
  TerminalFrame shown;             ///< the frame last drawn
  std::int64_t next_frame_ms = 0;  ///< no frame is drawn before this time, unless forced
  std::int64_t next_bell_ms = 0;   ///< no bell sounds before this time
  std::uint64_t bells_heard = 0;   ///< the model's bells taken so far
  std::uint64_t clears_seen = 0;   ///< the model's clears taken so far
};

/// The size of the terminal on `fd`; 80x25 when it cannot be told.
TerminalSize terminal_size(int fd);

/// Starts drawing `model` on the terminal `fd`: the first frame clears it, and the bells
/// the model sounded before are not heard.
void start_terminal(TerminalOutput& terminal, int fd, const Console& model);

/// Takes a change of `model`: its new bells sound (those closer together than a frame as
/// one), and a frame is drawn when one is due.
void show_change(TerminalOutput& terminal, const Console& model);

/// Draws what changed in one write, at most about 30 times a second and less often on a
/// terminal slow to take a frame: a frame that is not yet due is skipped, not queued.
/// `force` draws at once (the last frame, or before the run waits).
void present_frame(TerminalOutput& terminal, const Console& model, bool force);

/// Writes the bytes `stream` gathered on the terminal as text, when they are due as a frame
/// would be, or 64 KiB have gathered, or `force`: each byte as the glyph the screen draws
/// for it, line ends and tabs as they are, bells closer together than a frame as one, and
/// the cursor codes, which mean nothing on a stream, left out.
void present_stream(TerminalOutput& terminal, StreamOutput& stream, bool force);

/// Waits for one key press without echo, after a short pause that discards keys typed
/// ahead. The terminal's mode is put back on every way out; an interrupting signal then
/// throws Interrupted. Returns at once when `input_fd` is not a terminal.
void wait_for_key(int input_fd);

}  // namespace tarnwick
