// Starting a program in the Windows tests. Under load wine now and then cannot create a
// process at all (the new process fails to map wine's shared memory), so only that is tried
// again, a bounded number of times: a process that was created is never started twice.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace tarnwick::testing {

/// How many times in all a process that could not be created is tried.
inline constexpr int kStartTries = 3;

/// CreateProcessW of `command`, tried again after a short pause while the process cannot be
/// created, at most kStartTries times in all; `noted(error, again)` hears of each failed try
/// (its Windows error, and whether another follows). True once the process is created.
template <typename Noted>
bool start_process(const wchar_t* program, const std::wstring& command, BOOL inherit, DWORD flags,
                   const wchar_t* dir, STARTUPINFOW* start, PROCESS_INFORMATION* process,
                   Noted&& noted) {
  for (int tries = 1; tries <= kStartTries; ++tries) {
    std::wstring line = command;  // CreateProcessW may write to its command line
    if (CreateProcessW(program, line.data(), nullptr, nullptr, inherit, flags, nullptr, dir, start,
                       process)) {
      return true;
    }
    const DWORD error = GetLastError();
    noted(error, tries < kStartTries);
    if (tries < kStartTries) Sleep(250 * tries);
  }
  return false;
}

/// A `noted` for start_process that tells of each failed try of `name` on standard error,
/// where the test's output takes it.
inline auto noted_on_stderr(const char* name) {
  return [name](DWORD error, bool again) {
    std::fprintf(stderr, "note: %s did not start (Windows error %lu)%s\n", name, error,
                 again ? "; starting it again" : "");
  };
}

}  // namespace tarnwick::testing
