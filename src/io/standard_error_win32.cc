// The Windows side of the diagnostics: the system's message for a Win32 error, in the OEM
// code page that the rest of a diagnostic's text is in, the line end, and the console as
// the one terminal.
#include <windows.h>

#include "io/platform.h"
#include "io/platform_win32.h"
#include "io/standard_error.h"

namespace tarnwick {

std::string system_reason(int system_error) {
  if (system_error == 0) return {};
  // Asked for in UTF-16, so that no code page of the system's choosing comes between: the
  // ANSI one of FormatMessageA is not the one a console or a DOS board's text is in.
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(system_error), 0, text, 512, nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L'.' ||
                   text[n - 1] == L' '))
    --n;
  return narrow(std::wstring_view(text, n));
}

int missing_folder_error() {
  return ERROR_PATH_NOT_FOUND;
}

const std::string_view kErrorLineEnd = "\r\n";

bool same_terminal(int a, int b) {
  // A console has one screen buffer; both handles on it are the same terminal. (The C
  // runtime's _isatty takes NUL for a terminal too; the console mode does not.)
  return is_terminal(a) && is_terminal(b);
}

}  // namespace tarnwick
