// console_host: runs a program on the console this helper was started in, the way a shell
// in a console window does, and then keeps the console open.
//
//   console_host.exe [OPTION...] FOLDER PROGRAM [ARGUMENT...]
//
// In FOLDER it notes the console's input mode before and after the program (mode_before,
// mode_after, in hex) and then the program's exit status (status), and waits to be ended.
// The program's standard error goes to FOLDER\stderr. A try to start the program that
// failed is noted too (start_error, the Windows error). The options start the program as
// launchers other than a shell do:
//
//   --ctrl-c-ignored   with Ctrl+C ignored, a flag the program inherits (start /b does so)
//   --new-group        in a process group of its own, which starts with Ctrl+C ignored
//   --stderr-here      with its standard error on the console too
//   --output-cp=N      on a console whose output code page is N
//
// The screen tests start it in a pseudo console. A process started straight into a pseudo
// console does not get the console as its standard handles under wine, so this helper
// opens the console's input and screen buffer and hands them over explicitly. It swallows
// Ctrl+C and Ctrl+Break itself (a handler, which the program does not inherit, unlike the
// ignore flag) so that only the program acts on them.
#include <windows.h>

#include <cstdio>
#include <string>

#include "win32/command_line.h"
#include "win32/start_process.h"

namespace {

using tarnwick::testing::quoted;

BOOL WINAPI swallow(DWORD) {
  return TRUE;
}

// Writes `value` to FOLDER\name, through a new file renamed into place so that a reader
// never sees half of it.
void note(const std::wstring& folder, const wchar_t* name, unsigned long value, bool hex) {
  const std::wstring path = folder + L"\\" + name;
  FILE* f = _wfopen((path + L".new").c_str(), L"w");
  if (f == nullptr) return;
  std::fprintf(f, hex ? "%lx\n" : "%lu\n", value);
  std::fclose(f);
  MoveFileExW((path + L".new").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Statuses 120 to 123 are this helper's own: a usage error, no console, a program that
  // did not start, a status that could not be read.
  bool ignored = false, new_group = false, stderr_here = false;
  int first = 1;
  for (; first < argc && std::wstring(argv[first]).rfind(L"--", 0) == 0; ++first) {
    const std::wstring option = argv[first];
    if (option == L"--ctrl-c-ignored") {
      ignored = true;
    } else if (option == L"--new-group") {
      new_group = true;
    } else if (option == L"--stderr-here") {
      stderr_here = true;
    } else if (option.rfind(L"--output-cp=", 0) == 0) {
      if (!SetConsoleOutputCP(static_cast<UINT>(std::stoul(option.substr(12))))) return 120;
    } else {
      return 120;
    }
  }
  argv += first - 1;
  argc -= first - 1;
  if (argc < 3) return 120;
  SetConsoleCtrlHandler(swallow, TRUE);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) return 121;
  std::wstring command;
  for (int i = 2; i < argc; ++i)
    command += (i > 2 ? L" " : L"") + quoted(argv[i]);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  // Standard error to FOLDER\stderr, so that the console holds the screen alone.
  const HANDLE err = CreateFileW((std::wstring(argv[1]) + L"\\stderr").c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  start.hStdError = err == INVALID_HANDLE_VALUE || stderr_here ? out : err;
  DWORD mode = 0;
  GetConsoleMode(in, &mode);
  note(argv[1], L"mode_before", mode, true);
  PROCESS_INFORMATION process{};
  // The ignore flag is this process's until the program has started with it. A start that
  // wine failed is tried again; the test tells of it from "start_error".
  if (ignored) SetConsoleCtrlHandler(nullptr, TRUE);
  const bool started = tarnwick::testing::start_process(
      argv[2], command, TRUE, CREATE_SUSPENDED | (new_group ? CREATE_NEW_PROCESS_GROUP : 0),
      argv[1], &start, &process,
      [&](DWORD error, bool) { note(argv[1], L"start_error", error, false); });
  if (ignored) SetConsoleCtrlHandler(nullptr, FALSE);
  if (!started) return 122;
  // The program goes with this helper when the test ends it, also when it would run on.
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr &&
      SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    AssignProcessToJobObject(job, process.hProcess);
  }
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 123;
  GetExitCodeProcess(process.hProcess, &status);
  mode = 0;
  GetConsoleMode(in, &mode);
  note(argv[1], L"mode_after", mode, true);
  note(argv[1], L"status", status, false);
  // The console stays, so that the test can still read it; the test ends this process.
  Sleep(INFINITE);
  return static_cast<int>(status);
}
