// Scratch directories, running the built program, the small boards, the fixed texts and
// the screen's fixtures.
#include "test_util.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <psapi.h>  // after windows.h, whose types it uses

#include "win32/command_line.h"
#include "win32/start_process.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/driver.h"
#include "app/frame.h"
#include "app/run.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace tarnwick::testing {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no mkdtemp: a name made of the process id and a count is tried until one is
// new, which create_directory alone tells.
ScratchDir::ScratchDir(const std::string& parent) {
  static unsigned count = 0;
  for (int tries = 0; tries < 1000; ++tries) {
    const fs::path dir =
        fs::path(parent) /
        ("tarnwick-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++));
    if (fs::create_directory(dir)) {
      root = dir.string();
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made");
}
#else
ScratchDir::ScratchDir(const std::string& parent) {
  std::string pattern = (fs::path(parent) / "tarnwick-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
}
#endif

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path().string()) {}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root, ignored);
}

std::string ScratchDir::path(std::string_view name) const {
  return root + "/" + std::string(name);
}

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
  const fs::path file = path(name);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ScratchDir::read(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(std::string_view name) const {
  return fs::exists(path(name));
}

void ScratchDir::make_dir(std::string_view name) const {
  fs::create_directories(path(name));
}

std::string other_file_system(std::string& why) {
#ifdef _WIN32
  const std::string other = "Z:\\dev\\shm";  // wine's drive Z: is the root of its machine
#else
  const std::string other = "/dev/shm";
#endif
  std::error_code unknown;
  if (!fs::is_directory(other, unknown)) {
    why = "no " + other + " here";
    return {};
  }
#ifndef _WIN32
  struct stat a {};
  struct stat b {};
  if (::stat(fs::temp_directory_path().c_str(), &a) != 0 || ::stat(other.c_str(), &b) != 0 ||
      a.st_dev == b.st_dev) {
    why = other + " is on the scratch folders' file system";
    return {};
  }
#endif
  return other;
}

std::map<std::string, std::string> snapshot(const ScratchDir& dir, std::uintmax_t whole_up_to) {
  std::map<std::string, std::string> files;
  // A folder that may not be searched is noted, but not entered.
  for (const auto& e :
       fs::recursive_directory_iterator(dir.root, fs::directory_options::skip_permission_denied)) {
    // With forward slashes on every system, as the tests name the files.
    const std::string name = fs::relative(e.path(), dir.root).generic_string();
    if (!e.is_regular_file()) {
      files[name] = "(not a file)";
    } else if (e.file_size() > whole_up_to) {
      files[name] = std::to_string(e.file_size()) + " bytes, changed " +
                    std::to_string(e.last_write_time().time_since_epoch().count());
    } else {
      files[name] = dir.read(name);
    }
  }
  return files;
}

#ifdef _WIN32
namespace {

// The bytes of `name`, which is then removed.
std::string take_file(const std::string& name) {
  std::string bytes;
  {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  std::error_code ignored;
  fs::remove(name, ignored);
  return bytes;
}

}  // namespace

Process spawn_tarnwick(const std::string& dir, const std::vector<std::string>& arguments,
                       const std::string& out, const std::string& err) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
  // Shared for deleting: the handle the child inherited may outlive it briefly.
  const HANDLE to = CreateFileW(widened(out).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Standard error: the file `err`, else where this process's goes (NUL when that cannot
  // be handed on).
  HANDLE to_err = INVALID_HANDLE_VALUE;
  if (!err.empty()) {
    to_err = CreateFileW(widened(err).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE),
                              GetCurrentProcess(), &to_err, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    to_err = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
  }
  Process started = nullptr;
  if (in != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE && to_err != INVALID_HANDLE_VALUE) {
    const std::wstring program = widened(TARNWICK_BINARY);
    std::wstring command = quoted(program);
    for (const std::string& a : arguments)
      command += L" " + quoted(widened(a));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = to;
    start.hStdError = to_err;
    PROCESS_INFORMATION process{};
    // No console of its own: output to a file is the stream, as on Linux.
    // A try that failed wrote nothing, so the same handles serve the next.
    if (start_process(program.c_str(), command, TRUE, CREATE_NO_WINDOW, widened(dir).c_str(),
                      &start, &process, noted_on_stderr(TARNWICK_BINARY))) {
      CloseHandle(process.hThread);
      started = process.hProcess;
    }
  }
  for (const HANDLE h : {in, to, to_err})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return started;
}

std::string system_words(unsigned long error) {
  wchar_t text[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, 512, nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L'.'))
    --n;
  char oem[1024];
  const int size = WideCharToMultiByte(CP_OEMCP, 0, text, static_cast<int>(n), oem, sizeof oem,
                                       nullptr, nullptr);
  return std::string(oem, static_cast<std::size_t>(size > 0 ? size : 0));
}

Ran run_tarnwick(const std::string& dir, const std::vector<std::string>& arguments) {
  // Named after this process and a count: Windows has no mkstemp.
  static unsigned count = 0;
  const std::string stem =
      (fs::temp_directory_path() /
       ("tarnwick-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++)))
          .string();
  const std::string out_file = stem + ".out", err_file = stem + ".err";
  const Process process = spawn_tarnwick(dir, arguments, out_file, err_file);
  if (process == nullptr) throw std::runtime_error("cannot start " TARNWICK_BINARY);
  Ran ran;
  WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  ran.status = static_cast<int>(status);
  PROCESS_MEMORY_COUNTERS memory{};
  if (GetProcessMemoryInfo(process, &memory, sizeof memory)) {
    ran.peak_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  CloseHandle(process);
  ran.out = take_file(out_file);
  ran.err = take_file(err_file);
  return ran;
}

int wait_for_exit(Process process, std::chrono::milliseconds limit) {
  DWORD status = 0;
  if (WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process, &status);
  } else {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    status = static_cast<DWORD>(-1);
  }
  CloseHandle(process);
  return static_cast<int>(status);
}

bool has_ended(Process process) {
  return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

std::string deny_reading(const ScratchDir&, std::string_view) {
  return "Windows has no permission bits, and wine keeps no access lists: no file here may "
         "not be read";
}

Ran run_tarnwick_denied(const std::string& dir, const std::vector<std::string>& arguments) {
  return run_tarnwick(dir, arguments);
}
#else

namespace {

// The program and `arguments`, as posix_spawn and execve take them.
struct ProgramArguments {
  std::string program = TARNWICK_BINARY;
  std::vector<std::string> copies;
  std::vector<char*> argv;
  explicit ProgramArguments(const std::vector<std::string>& arguments) : copies(arguments) {
    argv.push_back(program.data());
    for (std::string& a : copies)
      argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;
};

}  // namespace

Process spawn_tarnwick(const std::string& dir, const std::vector<std::string>& arguments,
                       const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  ProgramArguments run(arguments);
  // Signal dispositions are inherited: one the caller ignores stays ignored in the run.
  pid_t pid = -1;
  if (posix_spawn(&pid, run.program.c_str(), &actions, nullptr, run.argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

namespace {

// A new empty file under the system's temporary folder.
std::string temporary_file(const char* stem) {
  std::string name = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  return name;
}

// The bytes of `name`, which is then removed.
std::string take_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  fs::remove(name);
  return bytes.str();
}

int status_of(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// The run of `pid`, which writes to `out_file` and `err_file`: waited for, and what it wrote.
Ran ran_of(pid_t pid, const std::string& out_file, const std::string& err_file) {
  if (pid < 0) {
    fs::remove(out_file);
    fs::remove(err_file);
    throw std::runtime_error("cannot start " TARNWICK_BINARY);
  }
  Ran ran;
  int wstatus = 0;
  struct rusage usage {};
  ::wait4(pid, &wstatus, 0, &usage);
  ran.peak_kib = usage.ru_maxrss;
  ran.status = status_of(wstatus);
  ran.out = take_file(out_file);
  ran.err = take_file(err_file);
  return ran;
}

// The user who runs the program where root would read everything.
constexpr uid_t kUnprivileged = 65534;

// In a child just forked: become user kUnprivileged, or end with status 126.
void become_unprivileged() {
  if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 ||
      ::setuid(kUnprivileged) != 0) {
    ::_exit(126);
  }
}

}  // namespace

Ran run_tarnwick(const std::string& dir, const std::vector<std::string>& arguments) {
  const std::string out_file = temporary_file("tarnwick-out");
  const std::string err_file = temporary_file("tarnwick-err");
  return ran_of(spawn_tarnwick(dir, arguments, out_file, err_file), out_file, err_file);
}

int wait_for_exit(Process process, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  while (::waitpid(process, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(process, SIGKILL);
      ::waitpid(process, &wstatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status_of(wstatus);
}

bool has_ended(Process process) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == process;
}

std::string deny_reading(const ScratchDir& dir, std::string_view name) {
  const std::string path = dir.path(name);
  if (::geteuid() == 0) {
    std::error_code failed;
    fs::permissions(dir.root, fs::perms::all, failed);
    for (const auto& e : fs::recursive_directory_iterator(dir.root, failed)) {
      const bool folder = e.is_directory() && !e.is_symlink();
      fs::permissions(e.path(), folder ? fs::perms::all : fs::perms(0666), failed);
    }
    if (failed) return "cannot open the scratch folder to other users: " + failed.message();
    // Whether that user reaches the folder and the program at all.
    const pid_t pid = ::fork();
    if (pid == 0) {
      become_unprivileged();
      const bool reaches = ::access(dir.root.c_str(), R_OK | W_OK | X_OK) == 0 &&
                           ::access(TARNWICK_BINARY, X_OK) == 0;
      ::_exit(reaches ? 0 : 1);
    }
    if (pid < 0 || wait_for_exit(pid, std::chrono::seconds(10)) != 0) {
      return "user " + std::to_string(kUnprivileged) + " cannot reach " + dir.root + " or " +
             TARNWICK_BINARY;
    }
  }
  if (::chmod(path.c_str(), 0) != 0) return "chmod " + path + ": " + std::strerror(errno);
  if (::geteuid() != 0 && ::access(path.c_str(), R_OK) == 0) {
    return "this file system lets its owner read a file without the permission";
  }
  return "";
}

Ran run_tarnwick_denied(const std::string& dir, const std::vector<std::string>& arguments) {
  if (::geteuid() != 0) return run_tarnwick(dir, arguments);
  const std::string out_file = temporary_file("tarnwick-out");
  const std::string err_file = temporary_file("tarnwick-err");
  ProgramArguments run(arguments);
  // Only calls that are safe between fork and exec.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_file.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
      ::_exit(126);
    }
    for (const int fd : {in, out, err}) {
      if (fd > 2) ::close(fd);
    }
    become_unprivileged();
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(run.program.c_str(), run.argv.data(), environ);
    ::_exit(127);
  }
  return ran_of(pid, out_file, err_file);
}
#endif

std::string on_standard_error(std::string text) {
#ifdef _WIN32
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.insert(at, 1, '\r');
#endif
  return text;
}

std::string mask_stamps(std::string_view text) {
  static const std::regex stamp(R"(\d\d-\d\d-\d\d\d\d \d\d:\d\d:\d\d: )");
  return std::regex_replace(std::string(text), stamp, "<stamp>");
}

bool starts_with_stamp(std::string_view text) {
  static constexpr std::string_view kShape = "00-00-0000 00:00:00: ";
  if (text.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

bool eventually(const std::function<bool()>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string comparable_row(std::string line) {
  line = mask_stamps(line + " ");
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

std::vector<std::string> comparable_rows(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(comparable_row(std::string(text.substr(from, end - from))));
    from = end + 1;
  }
  return lines;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

const std::string kEarlier =
    crlf({"11-30-2026 09:00:00: Begin ACT.LOG", "11-30-2026 09:00:01: End ACT.LOG", ""});

void write_small_board(const ScratchDir& dir, int area_lines) {
  std::vector<std::string> settings(static_cast<std::size_t>(area_lines), "FILE_AREA a/");
  for (const char* line :
       {"UPLOAD_AREA up/", "FILE_INDEX dupes.idx", "DUP_LOG act.log", "MAX_LOG board.log"}) {
    settings.push_back(line);
  }
  dir.write("TARNWICK.CFG", crlf(settings));
  dir.write("a/Files.bbs", crlf({"FOO.ZIP  Foo game", "BAR.ZIP  Bar tool"}));
  dir.write("up/Files.bbs", crlf({"FOO.ARJ  new foo", "NEW.ZIP  new"}));
  dir.write("board.log", crlf({"Jane uploaded FOO.ARJ today", "nothing here"}));
  dir.write("dupes.idx", crlf({"FOO.ZIP"}));
  dir.write("act.log", kEarlier);
}

const std::vector<std::string> kBoardSettings = {"FILE_AREA games\\",    "FILE_AREA utils\\",
                                                 "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                                                 "DUP_LOG tarnwick.log", "MAX_LOG board.log"};

std::string board_section(const std::vector<std::string>& lines, bool ended) {
  std::vector<std::string> stamped = {"<stamp>Begin TARNWICK.LOG"};
  for (const std::string& line : lines)
    stamped.push_back("<stamp>" + line);
  if (ended) {
    stamped.push_back("<stamp>End TARNWICK.LOG");
    stamped.push_back("");
  }
  return crlf(stamped);
}

std::string board_out(const std::vector<std::string>& lines, bool ended) {
  std::string screen = board_section(lines, ended);
  if (ended) screen.resize(screen.size() - 2);
  return stream_banner() + stream_logging_header() + screen;
}

namespace {

// Code page 437: the box's single lines and the lower half block.
constexpr char kVertical = '\xb3';
constexpr char kTopRight = '\xbf';
constexpr char kBottomLeft = '\xc0';
constexpr char kHorizontal = '\xc4';
constexpr char kBottomRight = '\xd9';
constexpr char kTopLeft = '\xda';
constexpr char kLowerHalf = '\xdc';

// The two rows of the usage note that tell where the configuration file must be; they
// change when that rule does.
constexpr std::string_view kUsageWhereRows[] = {
    "file  must  reside in the  current  directory when",
    "you  run the program  (Tarnwick).  See  the sample",
};

}  // namespace

std::string stream_banner() {
  // Each line centred: it starts in column 40 - (length div 2).
  return crlf({
      std::string(13, ' ') + "Duplicate File Upload Checker (Tarnwick) Version 1.00",
      std::string(18, ' ') + "Copyright (C) 2026 the Tarnwick developers",
      std::string(26, ' ') + "Free to use, copy and share",
  });
}

std::string stream_usage() {
  const std::string margin(11, ' ');
  return crlf({
      "Command Line Switches:",
      // The cursor places the box's top; a stream has no cursor, so it starts in column 1.
      kTopLeft + std::string(58, kHorizontal) + kTopRight,
      margin + kVertical + "  -M    Make a new Index and check for duplicate uploads. " + kVertical,
      margin + kVertical + "  -C    Check for duplicate uploads." + std::string(22, ' ') +
          kVertical,
      margin + kBottomLeft + std::string(58, kHorizontal) + kBottomRight,
      "",
      std::string(12, ' ') + "Note:  This Tarnwick program  requires  a text file named ",
      std::string(19, ' ') + "Tarnwick.Cfg to supply mandatory parameters.  This",
      std::string(19, ' ') + std::string(kUsageWhereRows[0]),
      std::string(19, ' ') + std::string(kUsageWhereRows[1]),
      std::string(19, ' ') + "Tarnwick.Cfg file supplied which contains comments",
      std::string(19, ' ') + "to help you configure the file to your system.",
  });
}

std::string stream_logging_header() {
  return crlf({"Program logging now on:", std::string(78, kLowerHalf)});
}

std::string stream_missing_config() {
  return crlf({"Unable to locate Configuration File: TARNWICK.CFG", "Program terminated."});
}

std::string report_line(std::string_view message, std::string_view address) {
  return std::string(message) + " in line No line number in module TARNWICK at address " +
         std::string(address);
}

std::string report(std::string_view message, int step) {
  return report_line(message, "1F3A:00" + std::to_string(step) + "0");
}

Display stream_display() {
  Display display;
  display.kind = DisplayKind::stream;
  return display;
}

void write_screen_board(const ScratchDir& dir, int log_lines) {
  dir.write("TARNWICK.CFG",
            crlf({"FILE_AREA area\\", "UPLOAD_AREA upload\\", "FILE_INDEX files.idx",
                  "DUP_LOG tarnwick.log", "MAX_LOG board.log"}));
  dir.write("area/Files.bbs", crlf({"FOO.ARJ    1,024  an old game", "BAR.ZIP  2,048"}));
  dir.write("upload/Files.bbs", crlf({"FOO.ZIP  a game", "BAR.ARJ  a tool"}));
  dir.write("files.idx", crlf({"FOO.ARJ", "BAR.ZIP"}));
  std::vector<std::string> lines;
  for (int i = 0; i < log_lines; ++i) {
    const std::string n = std::to_string(100000 + i).substr(1);
    lines.push_back(n +
                    (i % 3 == 0 ? " fetched over the telnet node by the sysop himself: "
                                : " fetched by a caller: ") +
                    (i % 2 == 0 ? "FOO.ZIP" : "BAR.ARJ") + " ok");
  }
  dir.write("board.log", crlf(lines));
}

void write_prompt_board(const ScratchDir& dir) {
  dir.write("TARNWICK.CFG", crlf({"; no activity log is named"}));
}

Console model_run(const ScratchDir& dir, const std::vector<std::string>& arguments) {
#ifdef _WIN32
  constexpr const char* kNullDevice = "NUL";
#else
  constexpr const char* kNullDevice = "/dev/null";
#endif
  const fs::path back = fs::current_path();
  fs::current_path(dir.root);
  Run run;
  run.input_fd = ::open(kNullDevice, O_RDONLY);
  run.keyboard = true;
  run_program(run, arguments);
  ::close(run.input_fd);
  fs::current_path(back);
  return run.display.model;
}

std::vector<std::string> model_rows(const Console& model, int rows, int columns) {
  std::vector<std::string> lines;
  for (int r = 1; r <= rows; ++r) {
    std::string line;
    for (int c = 1; c <= columns; ++c) {
      line += r <= kScreenRows && c <= kScreenColumns
                  ? cp437_glyph(row_cells(model, r)[static_cast<std::size_t>(c - 1)])
                  : " ";
    }
    lines.push_back(comparable_row(line));
  }
  return lines;
}

}  // namespace tarnwick::testing
