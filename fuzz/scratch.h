// A folder of the fuzz target's own for the files it makes, removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::fuzz {

inline const std::string& scratch_dir() {
  // Never destroyed, so that it is still there for the clean-up at exit.
  static const std::string* const dir = [] {
#ifdef _WIN32
    // No mkdtemp on Windows: names are tried until create_directory makes a new one.
    for (unsigned n = 0; n < 1000; ++n) {
      const auto dir = std::filesystem::temp_directory_path() /
                       ("tarnwick-fuzz-" + std::to_string(std::rand()) + "-" + std::to_string(n));
      if (std::filesystem::create_directory(dir)) return new std::string(dir.string());
    }
    std::abort();
#else
    std::string pattern = std::filesystem::temp_directory_path() / "tarnwick-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return new std::string(pattern);
#endif
  }();
  static const bool cleaned_at_exit = [] {
    return std::atexit([] {
             std::error_code ignored;
             std::filesystem::remove_all(*dir, ignored);
           }) == 0;
  }();
  (void)cleaned_at_exit;
  return *dir;
}

inline std::string scratch_path(std::string_view name) {
  return scratch_dir() + "/" + std::string(name);
}

}  // namespace tarnwick::fuzz
