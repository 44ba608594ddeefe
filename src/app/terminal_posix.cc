// The terminal output on a POSIX terminal: how a frame and the bell reach it, its size,
// and the key prompt's raw keyboard. A frame is the difference between what the terminal
// was last given and what the model holds now (frame.h), sent in one write.
#include "app/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "app/terminal_impl.h"
#include "io/platform.h"

namespace tarnwick {
namespace {

using terminal_detail::now_ms;

constexpr int kTypeAheadPauseMs = 100;
// The bytes of one key (an arrow's escape sequence) arrive together; this long is allowed
// for the rest of them, which are then discarded with the key.
constexpr int kKeyTailMs = 30;
constexpr int kKeyPollMs = 200;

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

}  // namespace

TerminalSize terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

namespace terminal_detail {

bool draw_frame(TerminalOutput& terminal, const Console& model) {
  const TerminalSize size = terminal_size(terminal.fd);
  const std::string bytes = frame_update(terminal.shown, model, size);
  if (bytes.empty()) return false;
  write_all(terminal.fd, bytes);
  terminal.shown = frame_of(model, size);
  return true;
}

void ring_bell(int fd) {
  write_all(fd, "\a");
}

}  // namespace terminal_detail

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
