// The driver: the fixed order of a run's steps, and the one place that decides how a run
// ends: its last stamped lines, its End line, its report and its exit status.
#include "app/driver.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>

#include "app/screens.h"
#include "app/terminal.h"
#include "config/config_check.h"
#include "dupe/index_builder.h"
#include "dupe/quarantine.h"
#include "dupe/scan.h"
#include "dupe/uploads.h"
#include "io/platform.h"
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

// The untrapped-failure report: its line on the screen, every file closed, and on a
// keyboard the key prompt. An interrupt during the prompt throws Interrupted.
void untrapped_failure(Run& run, const RunError& failure) {
  end_line(run.display);
  put_text(run.display, untrapped_report_line(failure, run.step));
  end_line(run.display);
  // The report shows before the files are closed, however long their closing takes.
  flush_display(run.display);
  try {
    close_all(run.files);
  } catch (const RunError&) {
    // Already reporting a failure; the files are closed all the same.
  }
  if (run.keyboard) {
    // The reason comes before the wait, below the screen, and the prompt after it.
    if (release_held(run.diagnostics)) continue_below(run.display);
    end_line(run.display);
    put_text(run.display, "Hit any key to return to system");
    flush_display(run.display);
    wait_for_key(run.input_fd);
    end_line(run.display);
  }
}

// The diagnostic of `failure`, which names the drive of its file where that is not there.
void report_failure(Run& run, const RunError& failure) {
  report(run.diagnostics, failure_text(failure, run.step, unmapped_drive(run.files, failure.file)));
}

// How a failure ends the run: logged by the trap while it is armed and the log is open,
// otherwise the untrapped-failure report. Either way one diagnostic tells of it: of the
// failure that ended the run, which is the handler's own when that failed too.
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

// Fills the upload list: from the upload listing, or for "-F" from the command line, whose
// uploads are named under the trap armed since the start of the run. Returns the run's
// status where that ends the run.
std::optional<int> take_uploads(Run& run, Mode mode) {
  run.step = RunStep::uploads;
  const Settings& s = run.settings;
  if (mode == Mode::hook) {
    if (!name_uploads(run.files, run.log, run.uploads, run.hook_uploads, s.max_uploads)) {
      const int status = end_trapped(run, {over_capacity_line(s.max_uploads)});
      report(run.diagnostics, too_many_named_text(run.hook_uploads.size(), s.max_uploads));
      return status;
    }
    disarm_fault_trap(run.trap);
    return std::nullopt;
  }
  const UploadSteps steps{[&run] { arm_fault_trap(run.trap); },
                          [&run] { disarm_fault_trap(run.trap); }};
  const UploadsEnd loaded =
      load_uploads(run.files, run.log, run.uploads, s.upload_area, s.max_uploads, steps);
  switch (loaded.how) {
    case UploadsEnd::listing_missing: {
      const int status =
          end_section(run, {"*Upload ", s.upload_area, "Files.bbs not found - Tarnwick terminated"},
                      kExitFailed);
      if (const std::string hint = upload_area_hint(loaded.listing); !hint.empty()) {
        warn(run.diagnostics, hint);
      }
      report(run.diagnostics, missing_uploads_text(loaded.listing));
      return status;
    }
    case UploadsEnd::over_capacity: {
      const int status = end_trapped(run, {over_capacity_line(s.max_uploads)});
      report(run.diagnostics, over_capacity_text(loaded, s.max_uploads));
      return status;
    }
    case UploadsEnd::loaded:
      break;
  }
  return std::nullopt;
}

int check_phase(Run& run, Mode mode) {
  if (const std::optional<int> ended = take_uploads(run, mode)) return *ended;

  run.step = RunStep::scan;
  const Settings& s = run.settings;
  // A missing board log loses every excerpt: it is told on standard error as well.
  const auto board_log_missing = [&run] {
    const std::string text = missing_board_log_text(file_place(run.files, run.settings.max_log));
    if (!text.empty()) warn(run.diagnostics, text);
  };
  const ScanOptions options{s.show_where, s.file_areas, s.ignored_names, board_log_missing};
  const ScanEnd scanned =
      scan_duplicates(run.files, run.log, run.uploads, s.file_index, s.max_log, options);
  switch (scanned.how) {
    case ScanEnd::index_missing: {
      const int status = end_section(
          run, {"*Index ", s.file_index, " not found - Tarnwick terminated"}, kExitFailed);
      report(run.diagnostics,
             missing_index_text(file_place(run.files, s.file_index), mode != Mode::make));
      return status;
    }
    case ScanEnd::finished:
      break;
  }
  if (mode != Mode::hook) return end_section(run, {}, kExitDone);
  if (!s.quarantine.empty()) {
    quarantine_uploads(run.files, run.log, run.hook_uploads, scanned.reported, s.quarantine);
  }
  const bool any =
      std::find(scanned.reported.begin(), scanned.reported.end(), true) != scanned.reported.end();
  return end_section(run, {}, any ? kExitReported : kExitDone);
}

int drive(Run& run, Mode mode, std::string_view tail) {
  arm_fault_trap(run.trap);
  clear_screen(run.display);
  show_banner(run.display);
  if (mode == Mode::usage || mode == Mode::help) {
    show_help(run.display);
    if (mode == Mode::usage) report(run.diagnostics, no_mode_text(trim_leading(tail)));
    return finish(run, mode == Mode::help ? kExitDone : kExitUsage);
  }

  run.step = RunStep::config;
  const WarningSink warn_of = warning_sink(run.diagnostics);
  if (!read_config(run.files, run.settings, kConfigFileName,
                   [&warn_of](long number, std::string_view raw) {
                     check_config_line(number, raw, warn_of);
                   })) {
    show_missing_config(run.display, kConfigFileName);
    std::error_code unknown;
    report(run.diagnostics, missing_config_text(std::filesystem::current_path(unknown).string()));
    return finish(run, kExitFailed);
  }
  run.configured = true;
  run.files.drives = run.settings.drive_map;

  run.step = RunStep::open_log;
  run.log.handle = free_handle(run.files);
  open_file(run.files, run.settings.dup_log, run.log.handle, OpenMode::appending,
            FileRole::activity_log);
  show_logging_header(run.display);
  log_begin(run.files, run.log, run.settings.dup_log);

  if (mode == Mode::make) {
    run.step = RunStep::index;
    build_index(
        run.files, run.log, run.settings.file_index, run.settings.file_areas,
        [&run](const ListingPlace& listing) { warn(run.diagnostics, missing_area_text(listing)); });
  }
  warn_of_settings(run.diagnostics, run.files, run.settings, mode == Mode::make,
                   mode != Mode::hook);
  // A board that checks its uploads only as they arrive has no upload area to check.
  if (mode == Mode::make && !run.settings.has_upload_area) return end_section(run, {}, kExitDone);
  return check_phase(run, mode);
}

// Runs `mode` on the run's display and returns the exit status.
int run_mode(Run& run, Mode mode, std::string_view tail) {
  if (mode == Mode::version) {
    if (run.output_fd < 0) return kExitDone;
    return write_all(run.output_fd, version_line()) ? kExitDone : kExitFailed;
  }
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
      status = drive(run, mode, tail);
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
  // HOOK_FAILURE ACCEPT: a board host that removes every upload a check rejects keeps the
  // uploads when the check cannot run. It speaks for the runs that read it.
  if (mode == Mode::hook && status == kExitFailed && run.configured &&
      run.settings.hook_failure_accept) {
    status = kExitDone;
  }
  flush_display(run.display);
  // Held lines come after the last frame, below it.
  release_held(run.diagnostics);
  return status;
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

bool is_hook_command(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 && upper_case(arguments[0]) == "-F";
}

std::string version_line() {
  return "tarnwick " TARNWICK_VERSION "\n";
}

void attach_standard_streams(Run& run) {
  run.output_fd = 1;
  attach_display(run.display, 1);
  attach_diagnostics(run.diagnostics, 2, 1);
  run.input_fd = 0;
  run.keyboard = is_terminal(0) && is_terminal(1);
}

int run_program(Run& run, std::string_view tail) {
  return run_mode(run, select_mode(command_text(tail)), tail);
}

int run_program(Run& run, const std::vector<std::string>& arguments) {
  const std::string tail = command_tail(arguments);
  if (!is_hook_command(arguments)) return run_program(run, tail);
  run.hook_uploads.assign(arguments.begin() + 1, arguments.end());
  return run_mode(run, Mode::hook, tail);
}

}  // namespace tarnwick
