// The duplicate scan.
//
// Every report of a name carries the same excerpts, since each one reads the whole board
// log. So the board log is read once, at the first report, gathering the excerpts of
// every upload name; later reports replay them. A name whose excerpts would outgrow the
// memory set aside for them is read from the board log again at each of its reports.
//
// The index and the board log are read in blocks (for_each_found_line), and the quick look
// of the name finder, chosen for the bytes of each file's first block, points at the lines
// that hold some upload name; only those are handed on, and searched for every name. An
// index line whose key is an upload's name begins with that name, so it is among them.
//
// With SHOW_WHERE, the area listings are read once more, before the first index line,
// keeping only the entries an upload's name can match, so that each report can say in
// which area its index line stands.
#include "dupe/scan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dupe/listing.h"
#include "dupe/name_finder.h"
#include "io/run_error.h"
#include "io/text.h"

namespace tarnwick {
namespace {

constexpr std::size_t kExcerptMemory = 4u << 20;  // held twice over at worst, as strings grow

// One distinct upload name, as the listing spells it, and its excerpts, end to end in
// `bytes`.
struct NameExcerpts {
  std::string_view name;
  std::string bytes;
  std::vector<std::uint32_t> ends;
  bool overflowed = false;
  bool reported = false;
};

struct BoardLog {
  FileHandle handle = 0;  // 0: the board log was not found
  bool gathered = false;
  std::optional<RunError> failure;  // what ended the gathering read early
  std::size_t held = 0;             // bytes of excerpts held, over all names
};

// Names that differ only in the case of a to z are one file name on a DOS-tradition
// board; bytes of 128 and above compare as they are.
struct FoldedHash {
  std::size_t operator()(std::string_view text) const {
    std::uint64_t h = 14695981039346656037u;
    for (const char c : text)
      h = (h ^ static_cast<unsigned char>(upper_char(c))) * 1099511628211u;
    return static_cast<std::size_t>(h);
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return same_folded(a, b); }
};

using KeyMap =
    std::unordered_map<std::string_view, std::vector<std::size_t>, FoldedHash, FoldedEqual>;

// The areas of the entry lines with one first word, in area order, and how many of them
// index lines of that text have taken so far.
struct ListedCopies {
  std::vector<std::uint32_t> areas;
  std::size_t taken = 0;
};
using WhereMap = std::unordered_map<std::string, ListedCopies>;

// The entry lines of the current listings whose base name is a reported name, by their
// first word: the index was built from those first words, so an index line finds its
// entries by its whole text. A missing listing holds none, as it adds none to the index.
WhereMap read_where(OpenFiles& files, std::span<const std::string> file_areas, const KeyMap& by_key,
                    const LineSearch& holds_name) {
  WhereMap where;
  for (std::size_t area = 0; area < file_areas.size(); ++area) {
    const std::string path = listing_path(file_areas[area]);
    if (!file_exists(files, path)) continue;
    const FileHandle listing = free_handle(files);
    open_file(files, path, listing, OpenMode::reading, FileRole::area_listing);
    // An entry whose base name is an upload's holds that name.
    for_each_found_line(files, listing, holds_name, [&](std::string_view line) {
      if (!is_entry_line(line) || !by_key.contains(base_name(first_word(line)))) return;
      where[std::string(first_word(line))].areas.push_back(static_cast<std::uint32_t>(area));
    });
    close_file(files, listing);
  }
  return where;
}

// The "Listed as" line of `index_line`: the k-th index line of a text stands for the k-th
// entry of that first word; an index older than the listings may have more of them.
void log_where(OpenFiles& files, ActivityLog& log, std::string_view index_line,
               const std::string* prefix) {
  if (prefix == nullptr) {
    log_line(files, log, {"  Listed as ", index_line, " (in no area listing now)"});
  } else {
    log_line(files, log, {"  Listed as ", index_line, " in ", *prefix, kListingName});
  }
}

// The search for the lines that hold one of the names of `finder`, with the quick look
// `look`; both must outlive it.
LineSearch lines_with(const NameFinder& finder, const NameLook& look) {
  return [&finder, &look](const char* data, std::size_t size, std::size_t from) {
    return find_candidate(finder, look, data, size, from);
  };
}

void gather(OpenFiles& files, BoardLog& board, std::vector<NameExcerpts>& names,
            NameFinder& finder) {
  board.gathered = true;
  std::vector<NameHit> hits;
  try {
    const NameLook look = choose_look(finder, text_ahead(files, board.handle));
    for_each_found_line(files, board.handle, lines_with(finder, look), [&](std::string_view line) {
      find_names(finder, line, hits);
      for (const NameHit& hit : hits) {
        NameExcerpts& n = names[hit.name];
        if (n.overflowed) continue;
        const std::string_view excerpt = excerpt_of(line, hit.at + n.name.size());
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
                     std::vector<NameExcerpts>& names, NameFinder& finder, NameExcerpts& n) {
  if (board.handle == 0) return;
  if (!board.gathered) gather(files, board, names, finder);
  if (n.overflowed) {
    rewind(files, board.handle);
    NameFinder alone = make_name_finder({n.name});
    const NameLook look = choose_look(alone, text_ahead(files, board.handle));
    std::vector<NameHit> hit;
    for_each_found_line(files, board.handle, lines_with(alone, look), [&](std::string_view line) {
      find_names(alone, line, hit);
      if (!hit.empty()) log_line(files, log, {excerpt_of(line, hit[0].at + n.name.size())});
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

std::string_view excerpt_of(std::string_view line, std::size_t from) {
  const std::size_t space = line.find(' ', from);
  return space == std::string_view::npos ? line : line.substr(0, space + 1);
}

ScanEnd scan_duplicates(OpenFiles& files, ActivityLog& log, const UploadList& uploads,
                        std::string_view file_index, std::string_view max_log,
                        const ScanOptions& options) {
  BoardLog board;
  if (file_exists(files, max_log)) {
    board.handle = free_handle(files);
    open_file(files, max_log, board.handle, OpenMode::reading, FileRole::board_log);
  } else {
    log_line(files, log, {"*Can't find ", max_log, " Continuing.."});
    if (options.board_log_missing) options.board_log_missing();
  }

  if (!file_exists(files, file_index)) return {ScanEnd::index_missing, {}};
  const FileHandle index = free_handle(files);
  open_file(files, file_index, index, OpenMode::reading, FileRole::index);

  // The distinct spellings of the upload names, each with its own excerpts (two spellings
  // of one name find the same lines), and for every name without regard to case the
  // spellings to report, in the upload list's order. An empty name is never a duplicate:
  // no index line gives an empty key a match. An ignored name is left out here, so it is
  // neither reported nor sought in the board log.
  std::unordered_set<std::string_view, FoldedHash, FoldedEqual> ignored;
  for (const std::string& name : options.ignored_names)
    ignored.insert(base_name(name));
  std::vector<NameExcerpts> names;
  std::unordered_map<std::string_view, std::size_t> by_spelling;
  KeyMap by_key;
  for (const std::string& name : uploads.names) {
    if (name.empty() || ignored.contains(name)) continue;
    auto [it, added] = by_spelling.try_emplace(name, names.size());
    if (added) names.emplace_back().name = name;
    by_key[name].push_back(it->second);
  }

  // One finder for all: an index line whose key is an upload's name begins with it, an
  // entry line that lists it holds it, and so do the board-log lines with excerpts.
  std::vector<std::string_view> sought_names;
  for (const NameExcerpts& n : names)
    sought_names.push_back(n.name);
  NameFinder finder = make_name_finder(std::move(sought_names));
  const bool show_where = options.show_where && !by_key.empty();
  WhereMap where;
  if (show_where) {
    const NameLook look = choose_look(finder, {});
    where = read_where(files, options.file_areas, by_key, lines_with(finder, look));
  }

  const NameLook index_look = choose_look(finder, text_ahead(files, index));
  for_each_found_line(files, index, lines_with(finder, index_look), [&](std::string_view line) {
    const std::string_view key = base_name(line);
    if (key.empty()) return;
    const auto it = by_key.find(key);
    if (it == by_key.end()) return;
    const std::string* prefix = nullptr;
    if (show_where) {
      const auto listed = where.find(std::string(line));
      if (listed != where.end() && listed->second.taken < listed->second.areas.size()) {
        prefix = &options.file_areas[listed->second.areas[listed->second.taken++]];
      }
    }
    for (const std::size_t spelling : it->second) {
      NameExcerpts& n = names[spelling];
      n.reported = true;
      log_line(files, log, {"Duplicate Upload = ", n.name});
      if (show_where) log_where(files, log, line, prefix);
      report_excerpts(files, log, board, names, finder, n);
    }
  });
  ScanEnd end;
  for (const std::string& name : uploads.names) {
    const auto it = by_spelling.find(name);
    end.reported.push_back(it != by_spelling.end() && names[it->second].reported);
  }
  return end;
}

}  // namespace tarnwick
