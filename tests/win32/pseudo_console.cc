// The pseudo console of the Windows screen and interrupt tests.
#include "win32/pseudo_console.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "win32/command_line.h"
#include "win32/start_process.h"

namespace tarnwick::testing {
namespace {

HANDLE screen_buffer() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

PseudoConsole::PseudoConsole(int r, int c) : rows(r), columns(c) {
  // One pseudo console at a time across the test processes: under wine, several made at
  // once now and then leave one of them hanging.
  turn_ = CreateMutexW(nullptr, FALSE, L"tarnwick-tests-pseudo-console");
  if (turn_ != nullptr) WaitForSingleObject(turn_, INFINITE);
  CreatePipe(&input_read_, &input_write_, nullptr, 0);
  CreatePipe(&output_read_, &output_write_, nullptr, 0);
  if (FAILED(CreatePseudoConsole(COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)},
                                 input_read_, output_write_, 0, &console_))) {
    console_ = nullptr;
  }
  // The console's own rendering must be read away, or it stops taking output.
  const HANDLE from = output_read_;
  drain_ = std::thread([from] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    }
  });
}

PseudoConsole::~PseudoConsole() {
  const std::string error = dir_.empty() ? std::string() : noted("start_error");
  if (!error.empty()) {
    std::fprintf(stderr, "note: console_host tried again to start the program (Windows error %s)\n",
                 error.c_str());
  }
  if (host_.hProcess != nullptr) {
    TerminateProcess(host_.hProcess, 1);
    WaitForSingleObject(host_.hProcess, 5000);
    CloseHandle(host_.hProcess);
    CloseHandle(host_.hThread);
  }
  if (attached_) FreeConsole();
  if (console_ != nullptr) ClosePseudoConsole(console_);
  CloseHandle(input_write_);
  CloseHandle(input_read_);
  CloseHandle(output_write_);
  CloseHandle(output_read_);
  if (drain_.joinable()) drain_.detach();  // it ends with the pipe
  if (turn_ != nullptr) {
    ReleaseMutex(turn_);
    CloseHandle(turn_);
  }
}

bool PseudoConsole::start(const std::string& dir, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& host_options) {
  if (console_ == nullptr) return false;
  dir_ = dir;
  const std::wstring host = widened(TARNWICK_CONSOLE_HOST);
  std::wstring command = quoted(host);
  for (const std::string& option : host_options)
    command += L" " + quoted(widened(option));
  command += L" " + quoted(widened(dir)) + L" " + quoted(widened(TARNWICK_BINARY));
  for (const std::string& a : arguments)
    command += L" " + quoted(widened(a));
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
      !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                                 sizeof console_, nullptr, nullptr)) {
    return false;
  }
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.lpAttributeList = attributes;
  const bool started =
      start_process(host.c_str(), command, FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                    &start.StartupInfo, &host_, noted_on_stderr("console_host"));
  DeleteProcThreadAttributeList(attributes);
  if (!started) host_ = {};
  return started;
}

bool PseudoConsole::attach() {
  if (attached_) return true;
  if (host_.hProcess == nullptr) return false;
  FreeConsole();
  // The host may still be joining the console.
  for (int tries = 0; tries < 100 && !attached_; ++tries) {
    attached_ = AttachConsole(host_.dwProcessId) != 0;
    if (!attached_) Sleep(20);
  }
  return attached_;
}

std::vector<std::wstring> PseudoConsole::screen() {
  std::vector<std::wstring> lines;
  if (!attach()) return lines;
  const HANDLE out = screen_buffer();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) {
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return lines;
  }
  const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width * height));
  SMALL_RECT area = info.srWindow;
  if (ReadConsoleOutputW(out, cells.data(), COORD{width, height}, COORD{0, 0}, &area)) {
    for (SHORT r = 0; r < height; ++r) {
      std::wstring line;
      for (SHORT c = 0; c < width; ++c)
        line += cells[static_cast<std::size_t>(r * width + c)].Char.UnicodeChar;
      lines.push_back(line);
    }
  }
  CloseHandle(out);
  return lines;
}

COORD PseudoConsole::cursor() {
  COORD at{-1, -1};
  if (!attach()) return at;
  const HANDLE out = screen_buffer();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
    at = {static_cast<SHORT>(info.dwCursorPosition.X - info.srWindow.Left),
          static_cast<SHORT>(info.dwCursorPosition.Y - info.srWindow.Top)};
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return at;
}

DWORD PseudoConsole::input_mode() {
  DWORD mode = 0;
  if (!attach()) return mode;
  const HANDLE in =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return mode;
  if (!GetConsoleMode(in, &mode)) mode = 0;
  CloseHandle(in);
  return mode;
}

void PseudoConsole::type(std::string_view text) {
  DWORD put = 0;
  WriteFile(input_write_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

bool PseudoConsole::control_c() {
  if (!attach()) return false;
  SetConsoleCtrlHandler(nullptr, TRUE);
  return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
}

std::string PseudoConsole::noted(const std::string& name) const {
  std::ifstream in(std::filesystem::path(dir_) / name, std::ios::binary);
  std::string text;
  std::getline(in, text);
  return text;
}

bool PseudoConsole::ended() const {
  return !noted("status").empty();
}

long PseudoConsole::wait(DWORD ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ended()) {
    // The host ends on its own only when something went wrong before the program ended.
    if (host_.hProcess == nullptr || WaitForSingleObject(host_.hProcess, 0) == WAIT_OBJECT_0 ||
        std::chrono::steady_clock::now() > until) {
      return -1;
    }
    Sleep(20);
  }
  return std::stol(noted("status"));
}

}  // namespace tarnwick::testing
