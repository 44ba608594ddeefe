// What the Windows parts of the program share with the Win32 platform layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tarnwick {

/// The Windows handle of standard input (0), output (1), error (2) or another descriptor
/// of the C runtime.
HANDLE standard_handle(int fd);

/// The console's control handler: records Ctrl+C, Ctrl+Break or the console's end as an
/// interrupt and cancels the read or write under way. Tests play an event through it as
/// the console would.
BOOL WINAPI on_console_control(DWORD event);

/// Forgets the interrupt recorded, for tests that play several in one process; the program
/// never does.
void forget_interrupt();

/// Writes `text` to the console `h` in slices it takes; false when a write fails or takes
/// nothing, and the rest is then dropped.
bool write_console_wide(HANDLE h, std::wstring_view text);

/// `wide` in the OEM code page, as a board's names and the rest of a diagnostic are; a
/// character the code page lacks becomes the system's stand-in for it.
std::string narrow(std::wstring_view wide);

/// `path` in UTF-16 through the OEM code page, as the system is given it: a path too long
/// for the plain form made absolute and given the \\?\ (or \\?\UNC\) prefix.
std::wstring system_path(const std::string& path);

}  // namespace tarnwick
