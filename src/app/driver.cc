// The driver: the fixed order of a run's steps, and the one place that decides how a run
// ends: its last stamped lines, its End line and its exit status.
#include "app/driver.h"

#include <initializer_list>
#include <new>
#include <string>

#include "app/screens.h"
#include "dupe/index_builder.h"
#include "dupe/scan.h"
#include "dupe/uploads.h"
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

// How a failure ends the run: logged by the trap while it is armed and the log is open,
// otherwise the untrapped-failure report.
int end_by_failure(Run& run, const RunError& failure) {
  if (trap_takes(run.trap) && is_open(run.files, run.log.handle)) {
    try {
      const std::string code = number_piece(failure.code);
      return end_trapped(run, {"* Unknown Runtime Error ", code});
    } catch (const RunError& second) {
      untrapped_failure(run, second);
      return kExitFailed;
    }
  }
  run.trap.handler_running = true;
  untrapped_failure(run, failure);
  return kExitFailed;
}

int check_phase(Run& run) {
  run.step = RunStep::uploads;
  const UploadSteps steps{[&run] { arm_fault_trap(run.trap); },
                          [&run] { disarm_fault_trap(run.trap); }};
  const Settings& s = run.settings;
  switch (load_uploads(run.files, run.log, run.uploads, s.upload_area, s.max_uploads, steps)) {
    case UploadsEnd::listing_missing:
      return end_section(run,
                         {"*Upload ", s.upload_area, "Files.bbs not found - Tarnwick terminated"},
                         kExitFailed);
    case UploadsEnd::over_capacity:
      return end_trapped(run, {over_capacity_line(s.max_uploads)});
    case UploadsEnd::loaded:
      break;
  }

  run.step = RunStep::scan;
  const ScanOptions options{s.show_where, s.file_areas, s.ignored_names};
  switch (scan_duplicates(run.files, run.log, run.uploads, s.file_index, s.max_log, options)) {
    case ScanEnd::index_missing:
      return end_section(run, {"*Index ", s.file_index, " not found - Tarnwick terminated"},
                         kExitFailed);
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
  if (mode == Mode::usage) {
    show_help(run.display);
    return finish(run, kExitUsage);
  }

  run.step = RunStep::config;
  if (!read_config(run.files, run.settings)) {
    show_missing_config(run.display, kConfigFileName);
    return finish(run, kExitFailed);
  }
  run.files.drives = run.settings.drive_map;

  run.step = RunStep::open_log;
  run.log.handle = free_handle(run.files);
  open_file(run.files, run.settings.dup_log, run.log.handle, OpenMode::appending);
  show_logging_header(run.display);
  log_begin(run.files, run.log, run.settings.dup_log);

  if (mode == Mode::make) {
    run.step = RunStep::index;
    build_index(run.files, run.log, run.settings.file_index, run.settings.file_areas);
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
  return Mode::usage;
}

int run_program(Run& run, std::string_view tail) {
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
      status = end_by_failure(run, make_run_error(kOutOfStringSpace));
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
  return status;
}

}  // namespace tarnwick
