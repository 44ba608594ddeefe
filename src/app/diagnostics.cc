// Lines on standard error, and the wording of every diagnostic of a run but the checks of
// the configuration's lines, which stand beside the table of keys.
#include "app/diagnostics.h"

#include <iterator>

#include "config/config_keys.h"
#include "dupe/listing.h"
#include "io/standard_error.h"

namespace tarnwick {
namespace {

constexpr std::string_view kProgram = "tarnwick: ";

void tell(Diagnostics& diagnostics, std::string line) {
  line += kErrorLineEnd;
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

bool is_open_action(FileAction action) {
  return action == FileAction::open_reading || action == FileAction::open_writing ||
         action == FileAction::open_appending;
}

// The setting that names the file of a failure, when the configuration holds none.
std::string_view absent_key(const RunError& failure) {
  if (failure.action == FileAction::none || !failure.file.empty()) return {};
  return words_of(failure.role).key;
}

std::string no_line_text(std::string_view key) {
  return std::string(kConfigFileName) + " has no " + std::string(key) + " line";
}

std::string drive_text(char drive) {
  return std::string("there is no drive ") + drive + ":, and no DRIVE_MAP line maps it";
}

// Why a failure struck: the reason it carries, or what it implies.
std::string reason_of(const RunError& failure, char drive) {
  if (failure.already_open_as) {
    const FileRole holder = *failure.already_open_as;
    // The file is open already under another handle, so its name is this one's too.
    return "it is open already as " + (holder == FileRole::none ? std::string("another file")
                                                                : role_words(holder, failure.file));
  }
  // A file that no setting names is the setting's absence.
  if (const std::string_view key = absent_key(failure); !key.empty()) return no_line_text(key);
  // On a drive that is not there, the system's reason would only say that a folder is not.
  if (drive != 0 && is_open_action(failure.action)) return drive_text(drive);
  return failure.reason;
}

// Why a file that is missing is not there: its drive or the folder on its way that does
// not exist, or else the place where it was looked for.
std::string absence_text(const FilePlace& place) {
  const std::string quoted = "\"" + place.name + "\"";
  if (place.drive != 0) return quoted + " does not exist: " + drive_text(place.drive);
  if (!place.share.empty()) {
    return quoted + " does not exist: " + unreachable_share_text(place.share);
  }
  if (!place.missing_folder.empty()) {
    return quoted + " does not exist: there is no folder " + shown_path(place.missing_folder);
  }
  if (place.folder) return named_file(place.name, place.path) + " is a folder, not a file";
  return named_file(place.name, place.path) + " does not exist";
}

// Two settings that name one file: "UPLOAD_AREA "UPLOAD\" is also FILE_AREA "UPLOAD/"
// (./upload/Files.bbs)".
std::string also_text(std::string_view key, std::string_view value, std::string_view other_key,
                      std::string_view other_value, std::string_view path) {
  return std::string(key) + " \"" + std::string(value) + "\" is also " + std::string(other_key) +
         " \"" + std::string(other_value) + "\" (" + shown_path(path) + ")";
}

// A command line as typed, each control character as \x and two hex digits, so that it
// stays one visible line.
std::string typed_text(std::string_view typed) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : typed) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      text += "\\x";
      text += kHex[code >> 4];
      text += kHex[code & 15];
    } else {
      text += c;
    }
  }
  return text;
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

bool release_held(Diagnostics& diagnostics) {
  if (diagnostics.fd < 0 || diagnostics.held.empty()) return false;
  std::string text(kErrorLineEnd);
  for (const std::string& line : diagnostics.held)
    text += line;
  diagnostics.held.clear();
  write_all(diagnostics.fd, text);
  return true;
}

std::string named_file(std::string_view name, std::string_view path) {
  std::string text = "\"" + std::string(name) + "\"";
  const std::string on_disk = shown_path(path);
  // On Windows the same path in the other separator or in another case says no more.
  if (!on_disk.empty() && !same_path_name(on_disk, name)) text += " (" + on_disk + ")";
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

std::string failure_text(const RunError& failure, RunStep step, char drive) {
  std::string text;
  if (failure.action == FileAction::none) {
    text = step_doing(step);
  } else {
    const ActionWords words = words_of(failure.action);
    // A file that no setting names has no name to show.
    const std::string name =
        absent_key(failure).empty() ? " " + named_file(failure.file, failure.path) : "";
    text = std::string(words.verb) + " " + role_words(failure.role, failure.file) + name +
           std::string(words.after);
    if (failure.action == FileAction::move) text += named_file(failure.to_file, failure.to_path);
  }
  if (const std::string reason = reason_of(failure, drive); !reason.empty()) {
    text += ": " + reason;
  }
  return text + " [" + std::to_string(failure.code) + " " + failure.message + "]";
}

std::string missing_config_text(std::string_view here) {
  return "there is no configuration " + std::string(kConfigFileName) + " in the current directory" +
         (here.empty() ? "" : " (" + std::string(here) + ")");
}

std::string missing_area_text(const ListingPlace& listing) {
  std::string text = "area " + listing.prefix + " is left out of the index: its listing " +
                     absence_text(listing.file);
  if (const std::string hint = separator_hint(listing); !hint.empty()) text += "; " + hint;
  return text;
}

std::string upload_area_hint(const ListingPlace& listing) {
  const std::string hint = separator_hint(listing);
  return hint.empty() ? hint : "upload area " + hint;
}

std::string missing_uploads_text(const ListingPlace& listing) {
  if (listing.prefix.empty()) return no_line_text("UPLOAD_AREA");
  return role_words(FileRole::upload_listing, listing.file.name) + " " + absence_text(listing.file);
}

std::string over_capacity_text(const UploadsEnd& end, int capacity) {
  return role_words(FileRole::upload_listing, end.listing.file.name) + " " +
         named_file(end.listing.file.name, end.listing.file.path) + " holds " +
         (end.counted_whole ? "" : "at least ") + std::to_string(end.entries) +
         " entries; at most " + std::to_string(capacity);
}

std::string too_many_named_text(std::size_t named, int capacity) {
  return "the command line names " + std::to_string(named) + " uploads; at most " +
         std::to_string(capacity);
}

std::string missing_index_text(const FilePlace& index, bool checking) {
  if (index.name.empty()) return no_line_text("FILE_INDEX");
  // Where its drive or folder is missing, a make run would not find it either.
  const bool buildable = index.drive == 0 && index.missing_folder.empty();
  return role_words(FileRole::index, index.name) + " " + absence_text(index) +
         (checking && buildable ? "; run tarnwick -M first to build it" : "");
}

std::string missing_board_log_text(const FilePlace& board_log) {
  // That value names no file, and the warning of its line has said so.
  if (board_log.name == kValueError) return {};
  if (board_log.name.empty()) {
    return no_line_text("MAX_LOG") + "; duplicates are reported without excerpts of the board log";
  }
  return role_words(FileRole::board_log, board_log.name) + " " + absence_text(board_log) +
         "; duplicates are reported without its excerpts";
}

void warn_of_settings(Diagnostics& diagnostics, const OpenFiles& files, const Settings& settings,
                      bool making, bool listing_read) {
  const Settings& s = settings;
  if (making && s.file_areas.empty()) {
    warn(diagnostics,
         no_line_text("FILE_AREA") + "; the new index lists no file, so no upload is reported");
  }
  // The upload listing is read only where there is one to read.
  if (listing_read && s.has_upload_area) {
    const std::string uploads = listing_path(s.upload_area);
    std::vector<std::string> listings;
    for (const std::string& area : s.file_areas)
      listings.push_back(listing_path(area));
    if (const std::size_t k = same_file_among(files, uploads, listings); k < listings.size()) {
      warn(diagnostics, also_text("UPLOAD_AREA", s.upload_area, "FILE_AREA", s.file_areas[k],
                                  disk_path(files, uploads)) +
                            ": every upload is then reported as a duplicate of itself");
    }
  }
  const FileRole roles[] = {FileRole::activity_log, FileRole::index};
  const std::string others[] = {s.dup_log, s.file_index};
  if (const std::size_t k = same_file_among(files, s.max_log, others); k < std::size(others)) {
    warn(diagnostics, also_text("MAX_LOG", s.max_log, words_of(roles[k]).key, others[k],
                                disk_path(files, others[k])) +
                          ": the excerpts then come from " + role_words(roles[k], others[k]) +
                          ", not from the board's own log");
  }
}

std::string no_mode_text(std::string_view typed) {
  const std::string_view advice = "use -M or -C (tarnwick --help for more)";
  if (typed.empty()) return "no switch was given; " + std::string(advice);
  // "-F" alone, or "-F" and a name in one argument.
  const std::string_view first = typed.substr(0, typed.find(' '));
  if (first == "-F" || first == "-f") {
    return "\"" + typed_text(typed) +
           "\" selects no mode; -F takes the uploads to check, each an argument of its own";
  }
  return "\"" + typed_text(typed) + "\" selects no mode; " + std::string(advice);
}

}  // namespace tarnwick
