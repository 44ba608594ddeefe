// Fuzz target: a whole run in this process over a board made from the input: two area
// listings, the upload listing, the index and the board log, with a fixed configuration,
// in "-M" or "-C" mode, optionally with one platform injection armed on one of the files.
//
// Without a injection the run must give exactly what a plain reference of the whole job
// gives: the activity log's new section, the index, the exit status, the report on
// standard output. With or without one: every file is closed at the end, the activity
// log keeps its earlier bytes (unless the injection removed it), no file but the log and the
// index is changed, and the screen's banner, header and blank rows outside the scrolling
// region stay as drawn.
//
// Input: [flags][injection][error][after, 2 bytes][A listing]<<>>[B]<<>>[uploads]<<>>[index]
//        <<>>[board log]
//   flags  bit 0: "-C" (else "-M"); bits 1-4: B, the upload listing, the index and the
//          board log exist; bit 5: standard output as a stream (else the screen model).
//   injection  below 42: kind (injection / 7) on file (injection % 7) of A, B, uploads,
//          index, board log, activity log, configuration; else none.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "app/screens.h"
#include "fuzz/line_model.h"
#include "fuzz/scratch.h"

namespace tarnwick::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStamp = "12-22-2026 10:00:00: ";
constexpr std::string_view kEarlier = "12-21-2026 09:00:00: End ACT.LOG\r\n\r\n";
constexpr std::string_view kConfig =
    "FILE_AREA a/\r\nFILE_AREA b/\r\nUPLOAD_AREA up/\r\nFILE_INDEX dupes.idx\r\n"
    "DUP_LOG act.log\r\nMAX_LOG board.log\r\n";
const char* const kFiles[] = {"a/Files.bbs", "b/Files.bbs", "up/Files.bbs", "dupes.idx",
                              "board.log",   "act.log",     "TARNWICK.CFG"};

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "run broke a rule: %s\n", what);
  std::abort();
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string report(std::string_view message, int step) {
  return std::string(message) + " in line No line number in module TARNWICK at address 1F3A:00" +
         std::to_string(step) + "0";
}

bool is_entry(std::string_view line) {
  return !line.empty() && line[0] != ' ' && line[0] != '\t' && line[0] != '-' && line[0] != '\f';
}

// a to z as A to Z; nothing else changes.
std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string_view before(std::string_view text, char mark) {
  return text.substr(0, std::min(text.find(mark), text.size()));
}

// The file name of an entry line: the bytes between a quote at its start and the next
// one, or else those before its first space.
std::string_view name_of(std::string_view line) {
  if (!line.empty() && line[0] == '"') {
    const std::size_t closing = line.find('"', 1);
    if (closing != std::string_view::npos) return line.substr(1, closing - 1);
  }
  return before(line, ' ');
}

// What a name is compared by: with two dots or more before its first tab the part before
// the last of them, less a final .tar in any case when something stands before that;
// else the part before its first dot.
std::string base_of(std::string_view name) {
  const std::string_view named = before(name, '\t');
  if (std::count(named.begin(), named.end(), '.') < 2) return std::string(before(name, '.'));
  std::string base(named.substr(0, named.rfind('.')));
  if (base.size() > 4 && upper(base.substr(base.size() - 4)) == ".TAR")
    base.resize(base.size() - 4);
  return base;
}

// A file's lines as a reader sees them, up to the first over-long one.
struct Lines {
  std::vector<std::string> lines;
  bool over_long = false;  // the line after the last one is over the limit
};

Lines lines_of(std::string_view bytes) {
  Lines result;
  LineModel model(bytes);
  while (!model.at_end()) {
    LineModel::Result r = model.read_line();
    if (r.code != 0) {
      result.over_long = true;
      break;
    }
    result.lines.push_back(std::move(r.line));
  }
  return result;
}

// What a run should give, worked out plainly from the board.
struct Expected {
  std::vector<std::string> messages;  // of the new section; "" is the empty closing line
  std::string index;                  // the index afterwards
  std::string report;                 // the untrapped report, or empty
  int status = kExitFailed;
};

Expected reference(bool check, const std::optional<std::string> (&board)[5],
                   const std::string& index_before) {
  Expected e;
  auto end_section = [&] {
    e.messages.push_back("End ACT.LOG");
    e.messages.push_back("");
  };
  auto trapped = [&](int code) {
    e.messages.push_back("* Unknown Runtime Error  " + std::to_string(code) + " ");
    end_section();
  };
  e.messages.push_back("Begin ACT.LOG");
  e.index = index_before;
  std::optional<std::string> index = board[3];
  if (!check) {
    index = "";
    for (int area = 0; area < 2; ++area) {
      const std::string prefix = area == 0 ? "A/" : "B/";
      if (!board[area]) {
        e.messages.push_back("*Can't find " + prefix + "Files.bbs Continuing..");
        continue;
      }
      const Lines listing = lines_of(*board[area]);
      for (const std::string& line : listing.lines)
        if (is_entry(line)) *index += std::string(name_of(line)) + "\r\n";
      if (listing.over_long) {  // the build did not end: the earlier index stays
        trapped(kIllegalFunctionCall);
        return e;
      }
      e.messages.push_back("Building Index - Used " + prefix + "Files.bbs");
    }
    e.index = *index;
  }
  if (!board[2]) {
    e.messages.push_back("*Upload UP/Files.bbs not found - Tarnwick terminated");
    end_section();
    return e;
  }
  const Lines listing = lines_of(*board[2]);
  std::vector<std::string> names;
  for (const std::string& line : listing.lines) {
    if (!is_entry(line)) continue;
    if (names.size() == 200) {
      e.messages.push_back("*Error - Upload Files.bbs exceeds 200 entries");
      end_section();
      return e;
    }
    names.push_back(base_of(name_of(line)));
  }
  if (listing.over_long) {
    if (listing.lines.empty()) {
      trapped(kIllegalFunctionCall);  // the first line is read under the trap
    } else {
      e.report = report("Illegal function call", 4);
    }
    return e;
  }
  e.messages.push_back("Processed Upload Area UP/Files.bbs");
  if (!board[4]) e.messages.push_back("*Can't find BOARD.LOG Continuing..");
  if (!index) {
    e.messages.push_back("*Index DUPES.IDX not found - Tarnwick terminated");
    end_section();
    return e;
  }
  const Lines index_lines = lines_of(*index);
  const Lines board_log = board[4] ? lines_of(*board[4]) : Lines{};
  for (const std::string& line : index_lines.lines) {
    const std::string key = base_of(line);
    if (key.empty()) continue;
    for (const std::string& name : names) {
      if (upper(name) != upper(key)) continue;
      e.messages.push_back("Duplicate Upload = " + name);
      for (const std::string& logged : board_log.lines) {
        const std::size_t at = upper(logged).find(upper(name));
        if (at == std::string::npos) continue;
        const std::size_t space = logged.find(' ', at + name.size());
        e.messages.push_back(space == std::string::npos ? logged : logged.substr(0, space + 1));
      }
      if (board_log.over_long) {
        e.report = report("Illegal function call", 5);
        return e;
      }
    }
  }
  if (index_lines.over_long) {
    e.report = report("Illegal function call", 5);
    return e;
  }
  end_section();
  e.status = kExitDone;
  return e;
}

std::string section_of(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages)
    text += (m.empty() ? std::string() : std::string(kStamp) + m) + "\r\n";
  return text;
}

// The screen as the banner and the logging header leave it.
const Console& drawn_header() {
  static const Console console = [] {
    Display d;
    clear_screen(d);
    show_banner(d);
    show_logging_header(d);
    return d.model;
  }();
  return console;
}

void check_screen(const Console& c) {
  if (c.row < 1 || c.row > kScreenRows || c.column < 1 || c.column > kPendingWrap) {
    broken("cursor off the screen");
  }
  if (c.top != 8 || c.bottom != 22) return;  // the header was never drawn
  const Console& header = drawn_header();
  for (int row : {1, 2, 3, 4, 5, 6, 7, 23, 24, 25}) {
    if (row_text(c, row) != row_text(header, row)) broken("a row outside the region changed");
  }
  if (c.row < 8 || c.row > 22) broken("cursor left the scrolling region");
}

}  // namespace
}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  using namespace tarnwick::fuzz;
  constexpr std::size_t kHeader = 5;
  if (size < kHeader) return 0;
  static const bool ready = [] {
    fs::current_path(scratch_dir());
    for (const char* folder : {"a", "b", "up"})
      fs::create_directories(folder);
    return true;
  }();
  (void)ready;

  const std::uint8_t flags = data[0];
  const bool check = (flags & 1) != 0;
  std::optional<std::string> board[5];
  std::string_view rest(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  for (int part = 0; part < 5; ++part) {
    const std::size_t cut = rest.find("<<>>");
    const std::string_view bytes = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
    const bool exists = part == 0 || (flags >> part & 1) != 0;
    if (exists) board[part] = std::string(bytes);
  }
  const std::string old_index = "OLD.ZIP\r\n";
  std::map<std::string, std::string> before;
  for (int i = 0; i < 7; ++i) {
    std::error_code ignored;
    fs::remove(kFiles[i], ignored);
    std::string bytes;
    if (i < 5) {
      if (!board[i] && i != 3) continue;
      bytes = i == 3 ? (board[3] ? *board[3] : old_index) : *board[i];
      if (i == 3 && !board[3] && check) continue;  // "-C" without an index
    } else {
      bytes = std::string(i == 5 ? kEarlier : kConfig);
    }
    std::ofstream(kFiles[i], std::ios::binary) << bytes;
    before[kFiles[i]] = bytes;
  }

  InjectionPlan plan;
  const bool injected = data[1] < 42;
  if (injected) {
    static const int errors[] = {EIO, ENOSPC, EACCES, EAGAIN, ENOMEM, EMFILE};
    Injection f;
    f.kind = static_cast<InjectionKind>(data[1] / 7);
    f.file = kFiles[data[1] % 7];
    f.error = errors[data[2] % 6];
    f.after = data[3] | std::uint64_t{data[4]} << 8;
    f.chunks = {f.after % 256 + 1, 7, 1};
    if (f.kind == InjectionKind::short_reads) f.after = 0;
    plan.injections.push_back(f);
  }

  Run run;
  run.files.injections = &plan;
  if ((flags & 32) != 0) run.display.kind = DisplayKind::stream;  // kept in pending
  run.log.clock = [] { return ClockReading{2026, 12, 22, 10, 0, 0, 0}; };
  const int status = run_program(run, check ? " -C" : " -M");

  if (status != kExitDone && status != kExitFailed) broken("exit status");
  if (free_handle(run.files) != 1) broken("a file left open");
  // A file the injection removed is gone with its bytes; every other one keeps them.
  auto vanished = [&](const std::string& name) {
    return injected && plan.injections[0].kind == InjectionKind::vanish &&
           plan.injections[0].file == name;
  };
  const std::string log = read_file("act.log");
  if (!log.starts_with(kEarlier) && !vanished("act.log")) {
    broken("earlier bytes of the activity log lost");
  }
  for (const auto& [name, bytes] : before) {
    if (name == "act.log" || name == "dupes.idx" || vanished(name)) continue;
    if (read_file(name) != bytes) broken("a file that is only read was changed");
  }
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename().string().find(".tarnwick-") != std::string::npos) {
      broken("a new index left beside the index");
    }
  }
  if (run.display.kind == DisplayKind::model) check_screen(run.display.model);
  // An injection that strikes nothing leaves a run like any other; one that strikes is checked
  // by the rules above only.
  if (injected && plan.injections[0].kind != InjectionKind::short_reads) return 0;

  const Expected e = reference(check, board, board[3] ? *board[3] : old_index);
  if (status != e.status) broken("exit status differs from the reference");
  if (log.substr(kEarlier.size()) != section_of(e.messages)) {
    broken("activity log differs from the reference");
  }
  const std::string index = read_file("dupes.idx");
  if ((board[3] || !check) && index != e.index) broken("index differs from the reference");
  if (run.display.kind == DisplayKind::stream) {
    const std::string& out = run.display.stream.pending;
    const bool reported = out.ends_with("\r\n" + e.report + "\r\n");
    if (!e.report.empty() && !reported) broken("no report of the failure");
    // Every other way out shows the End line last.
    if (e.report.empty() && !out.ends_with(std::string(kStamp) + "End ACT.LOG\r\n")) {
      broken("a report where none is due");
    }
  }
  return 0;
}
