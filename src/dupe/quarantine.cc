// Moving reported uploads into the quarantine folder.
#include "dupe/quarantine.h"

#include "dupe/uploads.h"
#include "io/run_error.h"

namespace tarnwick {
namespace {

// The folder's name for the upload's file name: the name itself, then with ".1", ".2", ...
std::string destination(std::string_view folder, std::string_view name, int suffix) {
  std::string to = std::string(folder) + std::string(name);
  if (suffix > 0) to += "." + std::to_string(suffix);
  return to;
}

[[noreturn]] void every_name_taken(std::string_view argument, const std::string& first) {
  RunError failure = make_run_error(kFileAlreadyExists);
  failure.action = FileAction::move;
  failure.role = FileRole::upload;
  failure.file = argument;
  failure.to_file = first;
  failure.reason =
      "it and its names .1 to ." + std::to_string(kMostQuarantineSuffixes) + " are all taken";
  throw failure;
}

}  // namespace

void quarantine_uploads(OpenFiles& files, ActivityLog& log, std::span<const std::string> arguments,
                        const std::vector<bool>& reported, std::string_view folder) {
  for (std::size_t j = 0; j < arguments.size() && j < reported.size(); ++j) {
    const std::string& argument = arguments[j];
    // A folder, or a file an earlier argument has moved already, is passed over.
    if (!reported[j] || !plain_file_exists(files, argument)) continue;
    const std::string_view name = upload_file_name(argument);
    for (int suffix = 0;; ++suffix) {
      if (suffix > kMostQuarantineSuffixes)
        every_name_taken(argument, destination(folder, name, 0));
      const std::string to = destination(folder, name, suffix);
      if (move_file(files, argument, to, FileRole::upload)) {
        log_line(files, log, {"Moved ", argument, " to ", to});
        break;
      }
    }
  }
}

}  // namespace tarnwick
