// Whether the Windows tests run under wine, for the few cases wine cannot show.
#pragma once

#include <windows.h>

namespace tarnwick::testing {

/// True under wine: its ntdll has an export of its own that a Windows ntdll lacks.
inline bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tarnwick::testing
