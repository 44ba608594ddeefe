// What the Windows parts of the program share with the Win32 platform layer.
#pragma once

#include <windows.h>

namespace tarnwick {

/// The Windows handle of standard input (0), output (1) or error (2).
HANDLE standard_handle(int fd);

}  // namespace tarnwick
