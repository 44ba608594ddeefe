// Lines on standard error, and the wording of a failure's diagnostic.
#include "app/diagnostics.h"

#include "io/standard_error.h"

namespace tarnwick {
namespace {

constexpr std::string_view kProgram = "tarnwick: ";

void tell(Diagnostics& diagnostics, std::string line) {
  line += '\n';
  if (diagnostics.hold || diagnostics.fd < 0) {
    diagnostics.held.push_back(std::move(line));
    return;
  }
  // Standard error that refuses a line has no one to tell of it.
  write_all(diagnostics.fd, line);
}

struct ActionWords {
  std::string_view verb;
  std::string_view after;
};

ActionWords words_of(FileAction action) {
  switch (action) {
    case FileAction::open_reading:
      return {"cannot open", " for reading"};
    case FileAction::open_writing:
      return {"cannot open", " for writing"};
    case FileAction::open_appending:
      return {"cannot open", " for appending"};
    case FileAction::read:
      return {"cannot read", ""};
    case FileAction::write:
      return {"cannot write", ""};
    case FileAction::close:
      return {"cannot close", ""};
    case FileAction::rename:
      return {"cannot replace", " with its new copy"};
    case FileAction::none:
      break;
  }
  return {"", ""};
}

}  // namespace

void attach_diagnostics(Diagnostics& diagnostics, int error_fd, int screen_fd) {
  diagnostics.fd = error_fd;
  diagnostics.hold = same_terminal(screen_fd, error_fd);
}

void report(Diagnostics& diagnostics, std::string_view text) {
  tell(diagnostics, std::string(kProgram) + std::string(text));
}

void warn(Diagnostics& diagnostics, std::string_view text) {
  tell(diagnostics, std::string(kProgram) + "warning: " + std::string(text));
}

WarningSink warning_sink(Diagnostics& diagnostics) {
  return [&diagnostics](const std::string& text) { warn(diagnostics, text); };
}

void release_held(Diagnostics& diagnostics) {
  if (diagnostics.fd < 0 || diagnostics.held.empty()) return;
  std::string text = "\n";
  for (const std::string& line : diagnostics.held)
    text += line;
  diagnostics.held.clear();
  write_all(diagnostics.fd, text);
}

std::string failure_text(const RunError& failure, std::string_view doing) {
  std::string text;
  if (failure.action == FileAction::none) {
    text = doing;
  } else {
    const ActionWords words = words_of(failure.action);
    text = std::string(words.verb) + " " + (failure.role.empty() ? "the file" : failure.role) +
           " \"" + failure.file + "\"";
    const std::string path = shown_path(failure.path);
    if (!path.empty() && path != failure.file) text += " (" + path + ")";
    text += words.after;
  }
  if (!failure.reason.empty()) text += ": " + failure.reason;
  return text + " [" + std::to_string(failure.code) + " " + failure.message + "]";
}

}  // namespace tarnwick
