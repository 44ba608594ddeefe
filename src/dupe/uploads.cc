// Loading the upload area's listing.
#include "dupe/uploads.h"

#include "dupe/listing.h"

namespace tarnwick {

bool load_uploads(OpenFiles& files, ActivityLog& log, FaultTrap& trap, UploadList& uploads,
                  std::string_view upload_area, std::string_view dup_log) {
  const std::string path = listing_path(upload_area);
  if (!file_exists(path)) {
    log_line(files, log, {"*Upload ", upload_area, "Files.bbs not found - Tarnwick terminated"});
    log_end(files, log, dup_log);
    return false;
  }
  const FileHandle listing = free_handle(files);
  open_file(files, path, listing, OpenMode::reading);
  uploads.count = 0;
  uploads.names.clear();
  for_each_line(files, listing, [&](const std::string& line) {
    if (is_entry_line(line)) {
      ++uploads.count;
      arm_fault_trap(trap);
      const std::string_view name = base_name(line);
      if (uploads.count > kMaxUploads) throw_run_error(kSubscriptOutOfRange);
      uploads.names.emplace_back(name);
    }
    disarm_fault_trap(trap);
  });
  // With no line at all nothing above disarmed the trap; the scan always runs without it.
  disarm_fault_trap(trap);
  log_line(files, log, {"Processed Upload Area ", upload_area, kListingName});
  close_file(files, listing);
  return true;
}

}  // namespace tarnwick
