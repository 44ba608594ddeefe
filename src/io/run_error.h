// Failures of a run: the numbered RunError that every layer raises and only the top of
// the run catches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

/// The failure codes the program raises. Each one carries a fixed message. They are the
/// runtime error numbers of the BASIC tradition, as the board's DOS tools reported them,
/// kept so that logs and scripts written for those tools read as they did.
enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// What was being done to a file when a failure struck; `none` when no file was involved.
enum class FileAction {
  none,
  open_reading,
  open_writing,
  open_appending,
  read,
  write,
  close,
  rename,
  move
};

/// What a file is to the run, for the diagnostics; `none` for a file that is none of these.
enum class FileRole {
  none,
  configuration,
  activity_log,
  index,
  upload_listing,
  area_listing,
  board_log,
  upload,  ///< a file an "-F" command line names
};

/// A failure: a code below 256 and the message that belongs to it. Thrown, never returned.
/// The rest says, for the diagnostic on standard error, where it struck; each part is
/// empty (or `none`) where it is not known.
struct RunError {
  int code = 0;
  std::string message;
  FileAction action = FileAction::none;
  FileRole role = FileRole::none;  ///< what the file is to the run
  std::string file;                ///< the file as the configuration names it
  std::string path;                ///< the file as found on disk
  std::string reason;   ///< the system's words for its refusal, or the rule that was broken
  std::string to_file;  ///< a move: where the file was to go, as the run names it
  std::string to_path;  ///< a move: where that is on disk
  std::optional<FileRole> already_open_as;  ///< File already open: what the run has it open as
};

/// The fixed message of a code; "Unprintable error" for a code without one.
std::string_view error_message(int code);

/// A RunError for `code` with its fixed message.
RunError make_run_error(int code);

/// Throws make_run_error(code).
[[noreturn]] void throw_run_error(int code);

}  // namespace tarnwick
