// The driver: the fixed order of a run's steps, and the one place that decides how a run
// ends: its last stamped lines, its End line and its exit status.
#include "app/driver.h"

#include <filesystem>
#include <initializer_list>
#include <new>
#include <string>

#include "app/screens.h"
#include "dupe/area_check.h"
#include "dupe/index_builder.h"
#include "dupe/listing.h"
#include "dupe/scan.h"
#include "dupe/uploads.h"
#include "io/standard_error.h"
#include "io/text.h"

namespace tarnwick {
namespace {

// The capacity line is one piece, whatever the capacity.
std::string over_capacity_line(int capacity) {
  return "*Error - Upload Files.bbs exceeds " + std::to_string(capacity) + " entries";
}

// Every file closed; the run ends with `status`.
int finish(Run& run, int status) {
  close_all(run.files);
  return status;
}

// The orderly end of a section: the stamped line of `message`, when there is one, then
// the End line, the empty line and the log closed.
int end_section(Run& run, std::initializer_list<std::string_view> message, int status) {
  if (message.size() > 0) log_line(run.files, run.log, message);
  log_end(run.files, run.log, run.settings.dup_log);
  return finish(run, status);
}

// The trap's handler: `message` as the run's last stamped line, then the End line. A
// failure while it writes is not taken again.
int end_trapped(Run& run, std::initializer_list<std::string_view> message) {
  run.trap.handler_running = true;
  return end_section(run, message, kExitFailed);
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

// The diagnostic of the failure that ended the run.
void report_failure(Run& run, RunError failure) {
  // A file that no setting names is the setting's absence.
  if (failure.action != FileAction::none && failure.file.empty()) {
    if (failure.role == "the activity log") failure.reason = "TARNWICK.CFG has no DUP_LOG line";
    if (failure.role == "the index") failure.reason = "TARNWICK.CFG has no FILE_INDEX line";
  }
  report(run.diagnostics, failure_text(failure, step_doing(run.step)));
}

// How a failure ends the run: logged by the trap while it is armed and the log is open,
// otherwise the untrapped-failure report.
int end_by_failure(Run& run, const RunError& failure) {
  if (trap_takes(run.trap) && is_open(run.files, run.log.handle)) {
    try {
      const std::string code = number_piece(failure.code);
      const int status = end_trapped(run, {"* Unknown Runtime Error ", code});
      report_failure(run, failure);
      return status;
    } catch (const RunError& second) {
      report_failure(run, second);
      untrapped_failure(run, second);
      return kExitFailed;
    }
  }
  run.trap.handler_running = true;
  report_failure(run, failure);
  untrapped_failure(run, failure);
  return kExitFailed;
}

// The diagnostic of an upload listing with more entries than the list takes, counted once
// the run has ended.
void report_over_capacity(Run& run) {
  const std::string listing = listing_path(run.settings.upload_area);
  bool whole = false;
  long entries = count_listing_entries(run.files, listing, whole);
  const int capacity = run.settings.max_uploads;
  if (!whole) entries = std::max<long>(entries, capacity + 1L);
  std::string path;
  resolve_path(map_drive(run.files.drives, listing), path);
  report(run.diagnostics, "the upload listing \"" + listing + "\" (" + shown_path(path) +
                              ") holds " + (whole ? "" : "at least ") + std::to_string(entries) +
                              " entries; at most " + std::to_string(capacity));
}

int check_phase(Run& run) {
  run.step = RunStep::uploads;
  const UploadSteps steps{[&run] { arm_fault_trap(run.trap); },
                          [&run] { disarm_fault_trap(run.trap); }};
  const Settings& s = run.settings;
  switch (load_uploads(run.files, run.log, run.uploads, s.upload_area, s.max_uploads, steps)) {
    case UploadsEnd::listing_missing: {
      const int status =
          end_section(run, {"*Upload ", s.upload_area, "Files.bbs not found - Tarnwick terminated"},
                      kExitFailed);
      if (const std::string hint = separator_hint(run.files, s.upload_area); !hint.empty()) {
        warn(run.diagnostics, "upload area " + hint);
      }
      report(run.diagnostics, "the upload listing " + listing_absence(run.files, s.upload_area));
      return status;
    }
    case UploadsEnd::over_capacity: {
      const int status = end_trapped(run, {over_capacity_line(s.max_uploads)});
      report_over_capacity(run);
      return status;
    }
    case UploadsEnd::loaded:
      break;
  }

  run.step = RunStep::scan;
  const ScanOptions options{s.show_where, s.file_areas, s.ignored_names};
  switch (scan_duplicates(run.files, run.log, run.uploads, s.file_index, s.max_log, options)) {
    case ScanEnd::index_missing: {
      const int status = end_section(
          run, {"*Index ", s.file_index, " not found - Tarnwick terminated"}, kExitFailed);
      std::string path;
      resolve_path(map_drive(run.files.drives, s.file_index), path);
      report(
          run.diagnostics,
          "the index \"" + s.file_index + "\" (" + shown_path(path) + ") does not exist" +
              (select_mode(run.command_text) == Mode::check ? "; run tarnwick -M first to build it"
                                                            : ""));
      return status;
    }
    case ScanEnd::finished:
      break;
  }
  return end_section(run, {}, kExitDone);
}

int drive(Run& run, std::string_view tail) {
  arm_fault_trap(run.trap);
  clear_screen(run.display);
  show_banner(run.display);
  run.command_text = command_text(tail);
  const Mode mode = select_mode(run.command_text);
  if (mode == Mode::usage || mode == Mode::help) {
    show_help(run.display);
    return finish(run, mode == Mode::help ? kExitDone : kExitUsage);
  }

  run.step = RunStep::config;
  if (!read_config(run.files, run.settings, kConfigFileName, warning_sink(run.diagnostics))) {
    show_missing_config(run.display, kConfigFileName);
    std::error_code unknown;
    const std::string here = std::filesystem::current_path(unknown).string();
    report(run.diagnostics, "there is no configuration " + std::string(kConfigFileName) +
                                " in the current directory" +
                                (here.empty() ? "" : " (" + here + ")"));
    return finish(run, kExitFailed);
  }
  run.files.drives = run.settings.drive_map;

  run.step = RunStep::open_log;
  run.log.handle = free_handle(run.files);
  open_file(run.files, run.settings.dup_log, run.log.handle, OpenMode::appending,
            "the activity log");
  show_logging_header(run.display);
  log_begin(run.files, run.log, run.settings.dup_log);

  if (mode == Mode::make) {
    run.step = RunStep::index;
    build_index(run.files, run.log, run.settings.file_index, run.settings.file_areas,
                warning_sink(run.diagnostics));
  }
  return check_phase(run);
}

}  // namespace

std::string command_tail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments)
    tail += " " + argument;
  return tail;
}

std::string command_text(std::string_view tail) {
  return upper_case(trim_leading(tail));
}

Mode select_mode(std::string_view text) {
  if (text == "-M") return Mode::make;
  if (text == "-C") return Mode::check;
  if (text == "--HELP" || text == "-H" || text == "-?" || text == "/?") return Mode::help;
  if (text == "--VERSION") return Mode::version;
  return Mode::usage;
}

std::string version_line() {
  return "tarnwick " TARNWICK_VERSION "\n";
}

int run_program(Run& run, std::string_view tail) {
  // Asked for the version, the program neither draws nor touches a file.
  if (select_mode(command_text(tail)) == Mode::version) return kExitDone;
  if (!run.log.screen) {
    run.log.screen = [&run](std::string_view piece, bool ends_line) {
      if (ends_line) {
        put_line(run.display, piece);
      } else {
        put_text(run.display, piece);
      }
    };
  }
  int status = kExitFailed;
  try {
    try {
      status = drive(run, tail);
    } catch (const RunError& failure) {
      status = end_by_failure(run, failure);
    } catch (const std::bad_alloc&) {
      RunError failure = make_run_error(kOutOfStringSpace);
      failure.reason = "no memory is left";
      status = end_by_failure(run, failure);
    }
  } catch (const Interrupted& interrupt) {
    // Whatever is buffered still reaches its file, so no stamped line is lost.
    run.interrupted_by = interrupt.signal;
    try {
      close_all(run.files);
    } catch (const RunError&) {
    }
  }
  flush_display(run.display);
  // Held lines come after the last frame, below it.
  release_held(run.diagnostics);
  return status;
}

}  // namespace tarnwick
