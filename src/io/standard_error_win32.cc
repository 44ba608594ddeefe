// The Windows side of the diagnostics: the system's message for a Win32 error, and the
// console as the one terminal.
#include <windows.h>

#include "io/platform.h"
#include "io/standard_error.h"

namespace tarnwick {

std::string system_reason(int system_error) {
  if (system_error == 0) return {};
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(system_error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
    --n;
  return std::string(text, n);
}

int missing_folder_error() {
  return ERROR_PATH_NOT_FOUND;
}

bool same_terminal(int a, int b) {
  // A console has one screen buffer; both handles on it are the same terminal. (The C
  // runtime's _isatty takes NUL for a terminal too; the console mode does not.)
  return is_terminal(a) && is_terminal(b);
}

}  // namespace tarnwick
