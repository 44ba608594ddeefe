// Shell helpers of the tests that drive a real terminal through tmux (POSIX only): quoting
// for sh, the standard output of a command, and whether tmux is there.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick::testing {

/// `text` in single quotes for sh.
inline std::string shell_quoted(std::string_view text) {
  std::string q = "'";
  for (const char ch : text)
    q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

/// The standard output of a shell command.
inline std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

/// True when tmux can be run.
inline bool have_tmux() {
  return output_of("tmux -V 2>/dev/null").rfind("tmux", 0) == 0;
}

}  // namespace tarnwick::testing
