// Loading the upload area's listing.
#include "dupe/uploads.h"

#include "dupe/listing.h"

namespace tarnwick {

UploadsEnd load_uploads(OpenFiles& files, ActivityLog& log, UploadList& uploads,
                        std::string_view upload_area, int capacity, const UploadSteps& steps) {
  const std::string path = listing_path(upload_area);
  if (!file_exists(files, path)) return UploadsEnd::listing_missing;
  const FileHandle listing = free_handle(files);
  open_file(files, path, listing, OpenMode::reading, "the upload listing");
  uploads.count = 0;
  uploads.names.clear();
  std::string line;
  while (!at_end(files, listing)) {
    read_line(files, listing, line);
    if (is_entry_line(line)) {
      ++uploads.count;
      steps.before_storing();
      const std::string_view name = base_name(first_word(line));
      if (uploads.count > capacity) return UploadsEnd::over_capacity;
      uploads.names.emplace_back(name);
    }
    steps.after_line();
  }
  steps.after_line();
  log_line(files, log, {"Processed Upload Area ", upload_area, kListingName});
  close_file(files, listing);
  return UploadsEnd::loaded;
}

}  // namespace tarnwick
