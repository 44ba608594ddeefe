// Scratch directories and running the built program.
#include "test_util.h"

#include "app/display.h"
#include "app/screens.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tarnwick::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "tarnwick-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
}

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

Ran run_tarnwick(const std::string& dir, const std::vector<std::string>& arguments) {
  std::string out_file = (fs::temp_directory_path() / "tarnwick-out-XXXXXX").string();
  const int out_fd = ::mkstemp(out_file.data());
  if (out_fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(out_fd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv;
  std::string program = TARNWICK_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  Ran ran;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  posix_spawn_file_actions_destroy(&actions);
  int wstatus = 0;
  struct rusage usage {};
  ::wait4(pid, &wstatus, 0, &usage);
  ran.peak_kib = usage.ru_maxrss;
  ran.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::ifstream in(out_file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  ran.out = bytes.str();
  fs::remove(out_file);
  return ran;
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

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

std::string stream_banner() {
  Display d;
  d.kind = DisplayKind::stream;
  show_banner(d);
  return d.stream.pending;
}

std::string stream_logging_header() {
  Display d;
  d.kind = DisplayKind::stream;
  show_logging_header(d);
  return d.stream.pending;
}

}  // namespace tarnwick::testing
