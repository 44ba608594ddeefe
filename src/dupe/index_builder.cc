// Building the index from the area listings.
#include "dupe/index_builder.h"

#include "dupe/listing.h"

namespace tarnwick {

void build_index(OpenFiles& files, ActivityLog& log, std::string_view file_index,
                 const std::vector<std::string>& file_areas, const MissingArea& missing_area) {
  // The new index takes the old one's place only once it is whole: a failure or an
  // interrupt on the way leaves the earlier index as it was.
  const FileHandle index = free_handle(files);
  open_replacing(files, file_index, index, FileRole::index);
  for (const std::string& prefix : file_areas) {
    const std::string path = listing_path(prefix);
    if (!file_exists(files, path)) {
      // Said in so many words: a misspelt area must not look as if it had been read.
      log_line(files, log, {"*Can't find ", prefix, "Files.bbs Continuing.."});
      if (missing_area) missing_area(listing_place(files, prefix));
      continue;
    }
    const FileHandle listing = free_handle(files);
    open_file(files, path, listing, OpenMode::reading, FileRole::area_listing);
    for_each_line_view(files, listing, [&](std::string_view line) {
      if (is_entry_line(line)) write_line(files, index, first_word(line));
    });
    close_file(files, listing);
    log_line(files, log, {"Building Index - Used ", prefix, kListingName});
  }
  commit_file(files, index);
}

}  // namespace tarnwick
