// Fuzz target: the configuration reader over any bytes, against a plain reference built on
// the reference of the line rules: the same settings, or the same failure at the same line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "config/config.h"
#include "fuzz/line_model.h"
#include "fuzz/scratch.h"
#include "io/run_error.h"
#include "io/text_file.h"

namespace tarnwick::fuzz {
namespace {

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "configuration reader differs from the reference: %s\n", what);
  std::abort();
}

std::string normalised(std::string_view line) {
  while (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  std::string upper(line);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string value_of(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return "*Error in processing\\";
  std::string_view value = line.substr(space);
  while (!value.empty() && value.front() == ' ')
    value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ')
    value.remove_suffix(1);
  return std::string(value);
}

// The settings the reference reads from `bytes`, or the failure code that stops it. A
// file that holds no line gives none.
int reference(std::string_view bytes, Settings& s) {
  LineModel model(bytes);
  while (!model.at_end()) {
    const LineModel::Result r = model.read_line();
    if (r.code != 0) return r.code;
    const std::string line = normalised(r.line);
    if (line.starts_with("FILE_AREA")) {
      if (s.file_areas.size() == 100) return kSubscriptOutOfRange;
      s.file_areas.push_back(value_of(line));
    } else if (line.starts_with("UPLOAD_AREA")) {
      s.upload_area = value_of(line);
    } else if (line.starts_with("FILE_INDEX")) {
      s.file_index = value_of(line);
    } else if (line.starts_with("DUP_LOG")) {
      s.dup_log = value_of(line);
    } else if (line.starts_with("MAX_LOG")) {
      s.max_log = value_of(line);
    } else if (line.starts_with("IGNORE_NAME")) {
      s.ignored_names.push_back(value_of(line));  // whole: the scan takes its base name
    }
  }
  return 0;
}

}  // namespace
}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  using namespace tarnwick::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = scratch_path("TARNWICK.CFG");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  Settings expected;
  const int expected_code = reference(bytes, expected);

  OpenFiles files;
  Settings got;
  int code = 0;
  try {
    if (!read_config(files, got, path)) mismatch("the file was not found");
  } catch (const RunError& e) {
    code = e.code;
  }
  if (code != expected_code) mismatch("failure code");
  close_all(files);
  if (code != 0) return 0;
  if (got.file_areas != expected.file_areas) mismatch("FILE_AREA");
  if (got.upload_area != expected.upload_area) mismatch("UPLOAD_AREA");
  if (got.file_index != expected.file_index) mismatch("FILE_INDEX");
  if (got.dup_log != expected.dup_log) mismatch("DUP_LOG");
  if (got.max_log != expected.max_log) mismatch("MAX_LOG");
  if (got.ignored_names != expected.ignored_names) mismatch("IGNORE_NAME");
  return 0;
}
