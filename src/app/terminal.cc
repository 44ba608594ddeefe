// The terminal output on a POSIX terminal: frames written as the model changes, the bell,
// the terminal's size, and the key prompt's raw keyboard.
//
// A frame is the difference between what the terminal was last given and what the model
// holds now (frame.h), sent in one write. Frames are paced by the clock: a change that comes before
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
#include <string>

#include "io/platform.h"

namespace tarnwick {
namespace {

constexpr std::int64_t kFrameIntervalMs = 33;
// A terminal that is slow to take a frame gets the next one later still, so the run keeps
// most of its time whatever the terminal's speed.
constexpr std::int64_t kSlowFrameFactor = 4;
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

// Sounds the bell at once; bells closer together than a frame sound as one.
void sound_bell(TerminalOutput& terminal) {
  const std::int64_t now = now_ms();
  if (now < terminal.next_bell_ms) return;
  terminal.next_bell_ms = now + kFrameIntervalMs;
  write_all(terminal.fd, "\a");
}

}  // namespace

TerminalSize terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void start_terminal(TerminalOutput& terminal, int fd, const Console& model) {
  terminal.fd = fd;
  terminal.shown.valid = false;
  terminal.next_frame_ms = 0;
  terminal.bells_heard = model.bells;
  terminal.clears_seen = model.clears;
}

void show_change(TerminalOutput& terminal, const Console& model) {
  if (model.bells != terminal.bells_heard) {
    terminal.bells_heard = model.bells;
    sound_bell(terminal);
  }
  present_frame(terminal, model, false);
}

void present_frame(TerminalOutput& terminal, const Console& model, bool force) {
  if (model.clears != terminal.clears_seen) {
    // Whatever the terminal showed before is wiped at the next frame, beyond the 80x25 too.
    terminal.clears_seen = model.clears;
    terminal.shown.valid = false;
  }
  const std::int64_t started = now_ms();
  if (!force && started < terminal.next_frame_ms) return;
  const TerminalSize size = terminal_size(terminal.fd);
  const std::string bytes = frame_update(terminal.shown, model, size);
  if (bytes.empty()) return;
  write_all(terminal.fd, bytes);
  terminal.shown = frame_of(model, size);
  const std::int64_t done = now_ms();
  terminal.next_frame_ms = done + std::max(kFrameIntervalMs, kSlowFrameFactor * (done - started));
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
