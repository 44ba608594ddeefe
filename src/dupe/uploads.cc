// Loading the upload area's listing.
#include "dupe/uploads.h"

#include "dupe/listing.h"
#include "io/run_error.h"

namespace tarnwick {
namespace {

// The entry lines of `listing` from where it stands to its end. The count serves only the
// diagnostic of an over-full listing, so a failure ends it and clears `whole` instead of
// ending the run; an interrupt still ends the run.
long count_rest(OpenFiles& files, FileHandle listing, bool& whole) {
  long entries = 0;
  whole = false;
  try {
    for_each_line(files, listing, [&](const std::string& line) {
      if (is_entry_line(line)) ++entries;
    });
    whole = true;
  } catch (const RunError&) {
  }
  return entries;
}

}  // namespace

UploadsEnd load_uploads(OpenFiles& files, ActivityLog& log, UploadList& uploads,
                        std::string_view upload_area, int capacity, const UploadSteps& steps) {
  UploadsEnd end;
  const std::string path = listing_path(upload_area);
  if (!file_exists(files, path)) {
    end.how = UploadsEnd::listing_missing;
    end.listing = listing_place(files, upload_area);
    return end;
  }
  const FileHandle listing = free_handle(files);
  open_file(files, path, listing, OpenMode::reading, FileRole::upload_listing);
  uploads.count = 0;
  uploads.names.clear();
  std::string line;
  while (!at_end(files, listing)) {
    read_line(files, listing, line);
    if (is_entry_line(line)) {
      ++uploads.count;
      steps.before_storing();
      const std::string_view name = base_name(first_word(line));
      if (uploads.count > capacity) {
        // The listing stays open: the end of the run closes it with every other file.
        end.how = UploadsEnd::over_capacity;
        end.entries = uploads.count + count_rest(files, listing, end.counted_whole);
        end.listing = listing_place(files, upload_area);
        return end;
      }
      uploads.names.emplace_back(name);
    }
    steps.after_line();
  }
  steps.after_line();
  log_line(files, log, {"Processed Upload Area ", upload_area, kListingName});
  close_file(files, listing);
  return end;
}

std::string_view upload_file_name(std::string_view argument) {
  const std::size_t separator = argument.find_last_of("/\\");
  if (separator != std::string_view::npos) return argument.substr(separator + 1);
  const bool drive =
      argument.size() >= 2 && argument[1] == ':' &&
      ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z'));
  return drive ? argument.substr(2) : argument;
}

bool name_uploads(OpenFiles& files, ActivityLog& log, UploadList& uploads,
                  std::span<const std::string> arguments, int capacity) {
  uploads.names.clear();
  uploads.count = 0;
  for (const std::string& argument : arguments) {
    if (uploads.count == capacity) return false;
    log_line(files, log, {"Checking Upload ", argument});
    uploads.names.emplace_back(base_name(upload_file_name(argument)));
    ++uploads.count;
  }
  return true;
}

}  // namespace tarnwick
