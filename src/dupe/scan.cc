// The duplicate scan.
//
// Every report of a name carries the same excerpts, since each one reads the whole board
// log. So the board log is read once, at the first report, gathering the excerpts of
// every upload name (all names are sought in one pass over each line); later reports
// replay them. A name whose excerpts would outgrow the memory set aside for them is read
// from the board log again at each of its reports.
#include "dupe/scan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dupe/listing.h"
#include "dupe/name_finder.h"
#include "io/run_error.h"

namespace tarnwick {
namespace {

constexpr std::size_t kExcerptMemory = 4u << 20;  // held twice over at worst, as strings grow

// One distinct upload name and its excerpts, end to end in `bytes`.
struct NameExcerpts {
  std::string_view name;
  int copies = 0;  // how often the upload list holds the name
  std::string bytes;
  std::vector<std::uint32_t> ends;
  bool overflowed = false;
};

struct BoardLog {
  FileHandle handle = 0;  // 0: the board log was not found
  bool gathered = false;
  std::optional<RunError> failure;  // what ended the gathering read early
  std::size_t held = 0;             // bytes of excerpts held, over all names
};

void gather(OpenFiles& files, BoardLog& board, std::vector<NameExcerpts>& names) {
  board.gathered = true;
  std::vector<std::string_view> sought;
  for (const NameExcerpts& n : names)
    sought.push_back(n.name);
  NameFinder finder = make_name_finder(std::move(sought));
  std::vector<NameHit> hits;
  try {
    for_each_line(files, board.handle, [&](const std::string& line) {
      find_names(finder, line, hits);
      for (const NameHit& hit : hits) {
        NameExcerpts& n = names[hit.name];
        if (n.overflowed) continue;
        const std::string_view excerpt = excerpt_of(line, hit.at);
        const std::size_t cost = excerpt.size() + sizeof(std::uint32_t);
        if (board.held + cost > kExcerptMemory) {
          n.overflowed = true;
          board.held -= n.bytes.size() + n.ends.size() * sizeof(std::uint32_t);
          std::string().swap(n.bytes);
          std::vector<std::uint32_t>().swap(n.ends);
          continue;
        }
        n.bytes.append(excerpt);
        n.ends.push_back(static_cast<std::uint32_t>(n.bytes.size()));
        board.held += cost;
      }
    });
  } catch (const RunError& e) {
    board.failure = e;  // raised again where the read would have met it
  }
}

void report_excerpts(OpenFiles& files, ActivityLog& log, BoardLog& board,
                     std::vector<NameExcerpts>& names, NameExcerpts& n) {
  if (board.handle == 0) return;
  if (!board.gathered) gather(files, board, names);
  if (n.overflowed) {
    rewind(files, board.handle);
    for_each_line(files, board.handle, [&](const std::string& line) {
      const std::size_t at = line.find(n.name);
      if (at != std::string::npos) log_line(files, log, {excerpt_of(line, at)});
    });
    return;
  }
  std::uint32_t from = 0;
  for (const std::uint32_t end : n.ends) {
    log_line(files, log, {std::string_view(n.bytes).substr(from, end - from)});
    from = end;
  }
  if (board.failure) throw *board.failure;
}

}  // namespace

std::string_view excerpt_of(std::string_view line, std::size_t at) {
  const std::size_t space = line.find(' ', at);
  return space == std::string_view::npos ? line : line.substr(0, space + 1);
}

ScanEnd scan_duplicates(OpenFiles& files, ActivityLog& log, const UploadList& uploads,
                        std::string_view file_index, std::string_view max_log) {
  BoardLog board;
  if (file_exists(max_log)) {
    board.handle = free_handle(files);
    open_file(files, max_log, board.handle, OpenMode::reading);
  } else {
    log_line(files, log, {"*Can't find ", max_log, " Continuing.."});
  }

  if (!file_exists(file_index)) return ScanEnd::index_missing;
  const FileHandle index = free_handle(files);
  open_file(files, file_index, index, OpenMode::reading);

  // An empty name is never a duplicate: no index line gives an empty key a match.
  std::vector<NameExcerpts> names;
  std::unordered_map<std::string_view, std::size_t> by_name;
  for (const std::string& name : uploads.names) {
    if (name.empty()) continue;
    auto [it, added] = by_name.try_emplace(name, names.size());
    if (added) names.emplace_back().name = name;
    ++names[it->second].copies;
  }

  for_each_line(files, index, [&](const std::string& line) {
    const std::string_view key = index_key(line);
    if (key.empty()) return;
    const auto it = by_name.find(key);
    if (it == by_name.end()) return;
    NameExcerpts& n = names[it->second];
    for (int copy = 0; copy < n.copies; ++copy) {
      log_line(files, log, {"Duplicate Upload = ", n.name});
      report_excerpts(files, log, board, names, n);
    }
  });
  return ScanEnd::finished;
}

}  // namespace tarnwick
