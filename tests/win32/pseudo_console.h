// A pseudo console for the Windows screen and interrupt tests: the built tarnwick runs on
// it (through console_host.exe), and the test reads back its screen buffer, types keys and
// sends Ctrl+C, as tmux and signals do for the POSIX tests.
#pragma once

#define NTDDI_VERSION 0x0A000006  // CreatePseudoConsole
#include <windows.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::testing {

/// One pseudo console of `rows` x `columns` cells, and the program run on it.
class PseudoConsole {
 public:
  PseudoConsole(int rows, int columns);
  ~PseudoConsole();
  PseudoConsole(const PseudoConsole&) = delete;
  PseudoConsole& operator=(const PseudoConsole&) = delete;

  /// Starts the built tarnwick in `dir` with `arguments`, through console_host with its
  /// `host_options`; false when it could not start.
  bool start(const std::string& dir, const std::vector<std::string>& arguments,
             const std::vector<std::string>& host_options = {});

  /// The visible rows of the screen buffer, as UTF-16 text; empty when unreadable.
  std::vector<std::wstring> screen();

  /// The cursor, 0-based within the window; {-1, -1} when unreadable.
  COORD cursor();

  /// The console's input mode now; 0 when unreadable.
  DWORD input_mode();

  /// Types `text` as keys.
  void type(std::string_view text);

  /// Sends Ctrl+C to the processes on the console; this process ignores it.
  bool control_c();

  /// Waits up to `ms` for the program's end; its exit status, or -1 on a timeout.
  long wait(DWORD ms);

  /// True once the program has ended.
  bool ended() const;

  /// What console_host noted in the folder: "mode_before", "mode_after", "status" or
  /// "start_error" (its text, without the line end); empty when not noted yet.
  std::string noted(const std::string& name) const;

  int rows, columns;

 private:
  bool attach();

  HANDLE turn_ = nullptr;  ///< held while this pseudo console lives
  HPCON console_ = nullptr;
  HANDLE input_write_ = INVALID_HANDLE_VALUE, output_read_ = INVALID_HANDLE_VALUE;
  HANDLE input_read_ = INVALID_HANDLE_VALUE, output_write_ = INVALID_HANDLE_VALUE;
  std::string dir_;
  PROCESS_INFORMATION host_{};
  bool attached_ = false;
  std::thread drain_;
};

}  // namespace tarnwick::testing
