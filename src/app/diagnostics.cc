// Lines on standard error, and the wording of every diagnostic of a run but the checks of
// the configuration's lines, which stand beside the table of keys.
#include "app/diagnostics.h"

#include "config/config_keys.h"
#include "dupe/listing.h"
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

struct RoleWords {
  FileRole role;
  std::string_view words;
  std::string_view key;  ///< the key whose value names the file; empty when none does
};

constexpr RoleWords kRoleWords[] = {
    {FileRole::none, "the file", ""},
    {FileRole::configuration, "the configuration", ""},
    {FileRole::activity_log, "the activity log", "DUP_LOG"},
    {FileRole::index, "the index", "FILE_INDEX"},
    {FileRole::upload_listing, "the upload listing", ""},
    {FileRole::area_listing, "the listing of area ", ""},  // and the area's prefix
    {FileRole::board_log, "the board log", "MAX_LOG"},
    {FileRole::upload, "the upload", ""},
};

const RoleWords& words_of(FileRole role) {
  for (const RoleWords& entry : kRoleWords) {
    if (entry.role == role) return entry;
  }
  return kRoleWords[0];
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
    case FileAction::move:
      return {"cannot move", " to "};  // and where it was to go
    case FileAction::none:
      break;
  }
  return {"", ""};
}

// What the run was doing at `step`, for a failure that names no file.
std::string_view step_doing(RunStep step) {
  switch (step) {
    case RunStep::start:
      return "the run failed as it started";
    case RunStep::config:
      return "reading the configuration failed";
    case RunStep::open_log:
      return "opening the activity log failed";
    case RunStep::index:
      return "building the index failed";
    case RunStep::uploads:
      return "loading the uploads failed";
    case RunStep::scan:
      return "the duplicate scan failed";
  }
  return "the run failed";
}

// Why a failure struck: the reason it carries, or what it implies.
std::string reason_of(const RunError& failure) {
  if (failure.already_open_as) {
    const FileRole holder = *failure.already_open_as;
    // The file is open already under another handle, so its name is this one's too.
    return "it is open already as " + (holder == FileRole::none ? std::string("another file")
                                                                : role_words(holder, failure.file));
  }
  // A file that no setting names is the setting's absence.
  const std::string_view key = words_of(failure.role).key;
  if (failure.action != FileAction::none && failure.file.empty() && !key.empty()) {
    return std::string(kConfigFileName) + " has no " + std::string(key) + " line";
  }
  return failure.reason;
}

// Why a listing that is missing is not there: the folder on its way that does not exist,
// or else the place where it was looked for.
std::string absence_text(const ListingPlace& listing) {
  if (!listing.missing_folder.empty()) {
    return "\"" + listing.listing + "\" does not exist: there is no folder " +
           shown_path(listing.missing_folder);
  }
  return named_file(listing.listing, listing.path) + " does not exist";
}

std::string separator_hint(const ListingPlace& listing) {
  if (listing.separator == 0) return {};
  return listing.prefix + " is a folder: did you mean " + listing.prefix + listing.separator + " ?";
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

std::string named_file(std::string_view name, std::string_view path) {
  std::string text = "\"" + std::string(name) + "\"";
  const std::string shown = shown_path(path);
  if (!shown.empty() && shown != name) text += " (" + shown + ")";
  return text;
}

std::string role_words(FileRole role, std::string_view file) {
  std::string words(words_of(role).words);
  if (role == FileRole::area_listing) {
    if (file.ends_with(kListingName)) file.remove_suffix(kListingName.size());
    words += file;
  }
  return words;
}

std::string failure_text(const RunError& failure, RunStep step) {
  std::string text;
  if (failure.action == FileAction::none) {
    text = step_doing(step);
  } else {
    const ActionWords words = words_of(failure.action);
    text = std::string(words.verb) + " " + role_words(failure.role, failure.file) + " " +
           named_file(failure.file, failure.path) + std::string(words.after);
    if (failure.action == FileAction::move) text += named_file(failure.to_file, failure.to_path);
  }
  if (const std::string reason = reason_of(failure); !reason.empty()) text += ": " + reason;
  return text + " [" + std::to_string(failure.code) + " " + failure.message + "]";
}

std::string missing_config_text(std::string_view here) {
  return "there is no configuration " + std::string(kConfigFileName) + " in the current directory" +
         (here.empty() ? "" : " (" + std::string(here) + ")");
}

std::string missing_area_text(const ListingPlace& listing) {
  std::string text =
      "area " + listing.prefix + " is left out of the index: its listing " + absence_text(listing);
  if (const std::string hint = separator_hint(listing); !hint.empty()) text += "; " + hint;
  return text;
}

std::string upload_area_hint(const ListingPlace& listing) {
  const std::string hint = separator_hint(listing);
  return hint.empty() ? hint : "upload area " + hint;
}

std::string missing_uploads_text(const ListingPlace& listing) {
  return role_words(FileRole::upload_listing, listing.listing) + " " + absence_text(listing);
}

std::string over_capacity_text(const UploadsEnd& end, int capacity) {
  return role_words(FileRole::upload_listing, end.listing.listing) + " " +
         named_file(end.listing.listing, end.listing.path) + " holds " +
         (end.counted_whole ? "" : "at least ") + std::to_string(end.entries) +
         " entries; at most " + std::to_string(capacity);
}

std::string too_many_named_text(std::size_t named, int capacity) {
  return "the command line names " + std::to_string(named) + " uploads; at most " +
         std::to_string(capacity);
}

std::string missing_index_text(std::string_view name, std::string_view path, bool checking) {
  return role_words(FileRole::index, name) + " " + named_file(name, path) + " does not exist" +
         (checking ? "; run tarnwick -M first to build it" : "");
}

}  // namespace tarnwick
