// Standard error of whole runs: the one line of every failure that ends a run, the warnings
// of likely mistakes, and the --help and --version conventions. Each row also holds the
// standard output and the activity log that the run must leave, written out here, since
// what goes to standard error must change nothing on either.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#undef near  // an old keyword that windows.h still defines
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using testing::stream_banner;
using testing::stream_logging_header;
using testing::stream_usage;
using Lines = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

const Lines kConfig = {"FILE_AREA games\\", "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                       "DUP_LOG tarnwick.log", "MAX_LOG board.log"};

// kConfig with the line of `key` replaced by `lines` (none: left out).
Lines config_with(std::string_view key, const Lines& lines) {
  Lines config;
  for (const std::string& line : kConfig) {
    if (line.rfind(key, 0) == 0) {
      config.insert(config.end(), lines.begin(), lines.end());
    } else {
      config.push_back(line);
    }
  }
  return config;
}

// A listing of `n` uploads.
std::string uploads(int n) {
  Lines lines;
  for (int i = 1; i <= n; ++i)
    lines.push_back("UP" + std::to_string(i) + ".ZIP  upload " + std::to_string(i));
  return crlf(lines);
}

// The stamped lines of the usual check of the board: one duplicate and its excerpt.
const Lines kFoundFoo = {"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = FOO",
                         "caller sent FOO.ARJ "};

struct Row {
  const char* name;
  std::optional<Lines> config;  ///< nullopt: no TARNWICK.CFG
  Files files;                  ///< written beside the board's own files
  std::vector<std::string> arguments;
  int status;
  std::optional<Lines> log;  ///< the section's stamped lines; nullopt: no log file
  std::string after_banner;  ///< standard output after the banner, for a run that logs nothing
  std::string err;           ///< "<dir>" stands for the folder the run is in
};

Lines with(Lines lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

const Row kRows[] = {
    {.name = "CleanCheck",
     .config = kConfig,
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = kFoundFoo,
     .after_banner = "",
     .err = ""},
    {.name = "CleanMake",
     .config = kConfig,
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = with({"Building Index - Used GAMES\\Files.bbs"}, kFoundFoo),
     .after_banner = "",
     .err = ""},
    {.name = "CommentsAndBlankLinesBringNoWarning",
     .config = with(
         {"; FILE_ARAE games\\", "", "   ", "REM MAX_LOOG", "# DUP_LOG x", "FILE_AREAS games\\"},
         config_with("FILE_AREA", {})),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = with({"Building Index - Used GAMES\\Files.bbs"}, kFoundFoo),
     .after_banner = "",
     .err = ""},
    {.name = "MissingConfiguration",
     .config = std::nullopt,
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = std::nullopt,
     .after_banner = "Unable to locate Configuration File: TARNWICK.CFG\r\nProgram terminated.\r\n",
     .err = "tarnwick: there is no configuration TARNWICK.CFG in the current directory (<dir>)\n"},
    {.name = "ActivityLogFolderMissing",
     .config = config_with("DUP_LOG", {"DUP_LOG NOPE\\ACT.LOG"}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = std::nullopt,
     .after_banner =
         "\r\nPath not found in line No line number in module TARNWICK at address 1F3A:0020\r\n",
     .err =
         "tarnwick: cannot open the activity log \"NOPE\\ACT.LOG\" (./NOPE/ACT.LOG) for appending: "
         "No such file or directory [76 Path not found]\n"},
    {.name = "NoActivityLogLine",
     .config = config_with("DUP_LOG", {}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = std::nullopt,
     .after_banner =
         "\r\nBad file name or number in line No line number in module TARNWICK at address "
         "1F3A:0020\r\n",
     .err = "tarnwick: cannot open the activity log for appending: TARNWICK.CFG has no DUP_LOG "
            "line [52 "
            "Bad file name or number]\n"},
    {.name = "NoIndexLine",
     .config = config_with("FILE_INDEX", {}),
     .files = {},
     .arguments = {"-M"},
     .status = 1,
     .log = Lines{"* Unknown Runtime Error  52 "},
     .after_banner = "",
     .err =
         "tarnwick: cannot open the index for writing: TARNWICK.CFG has no FILE_INDEX line [52 Bad "
         "file name or number]\n"},
    {.name = "NoIndexLineInACheck",
     .config = config_with("FILE_INDEX", {}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs",
                  "*Index  not found - Tarnwick terminated"},
     .after_banner = "",
     .err = "tarnwick: TARNWICK.CFG has no FILE_INDEX line\n"},
    {.name = "IndexOnADriveThatIsNotThere",
     .config = config_with("FILE_INDEX", {"FILE_INDEX q:\\dupes.idx"}),
     .files = {},
     .arguments = {"-M"},
     .status = 1,
     .log = Lines{"* Unknown Runtime Error  76 "},
     .after_banner = "",
     .err = "tarnwick: cannot open the index \"Q:\\DUPES.IDX\" (Q:/DUPES.IDX) for writing: there "
            "is no "
            "drive Q:, and no DRIVE_MAP line maps it [76 Path not found]\n"},
    {.name = "TooManyAreas",
     .config = with(kConfig, Lines(100, "FILE_AREA more\\")),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = std::nullopt,
     .after_banner =
         "\r\nSubscript out of range in line No line number in module TARNWICK at address "
         "1F3A:0010\r\n",
     .err = "tarnwick: cannot read the configuration \"TARNWICK.CFG\": line 105 is FILE_AREA line "
            "101; "
            "at most 100 are taken [9 Subscript out of range]\n"},
    {.name = "CheckWithoutIndex",
     .config = kConfig,
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs",
                  "*Index DUPES.IDX not found - Tarnwick terminated"},
     .after_banner = "",
     .err = "tarnwick: the index \"DUPES.IDX\" (./DUPES.IDX) does not exist; run tarnwick -M first "
            "to build it\n"},
    {.name = "IndexIsAFolder",
     .config = config_with("FILE_INDEX", {"FILE_INDEX sub"}),
     .files = {{"sub/keep", "x"}},
     .arguments = {"-M"},
     .status = 1,
     .log = Lines{"* Unknown Runtime Error  75 "},
     .after_banner = "",
     .err = "tarnwick: cannot open the index \"SUB\" (./sub) for writing: Is a directory [75 "
            "Path/File "
            "access error]\n"},
    {.name = "IndexIsTheActivityLog",
     .config = config_with("FILE_INDEX", {"FILE_INDEX tarnwick.log"}),
     .files = {},
     .arguments = {"-M"},
     .status = 1,
     .log = Lines{"* Unknown Runtime Error  55 "},
     .after_banner = "",
     .err = "tarnwick: cannot open the index \"TARNWICK.LOG\" (./TARNWICK.LOG) for writing: it is "
            "open "
            "already as the activity log [55 File already open]\n"},
    {.name = "ListingLineOverTheTextLimit",
     .config = kConfig,
     .files = {{"games/Files.bbs", crlf({"FOO.ZIP  a game", std::string(40000, 'A')})}},
     .arguments = {"-M"},
     .status = 1,
     .log = Lines{"* Unknown Runtime Error  5 "},
     .after_banner = "",
     .err = "tarnwick: cannot read the listing of area GAMES\\ \"GAMES\\Files.bbs\" "
            "(./games/Files.bbs): "
            "line 2 is longer than 32767 bytes [5 Illegal function call]\n"},
    {.name = "UploadListingLineOverTheTextLimit",
     .config = kConfig,
     .files = {{"upload/Files.bbs", crlf({std::string(40000, 'A')})}},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"* Unknown Runtime Error  5 "},
     .after_banner = "",
     .err = "tarnwick: cannot read the upload listing \"UPLOAD\\Files.bbs\" (./upload/Files.bbs): "
            "line 1 "
            "is longer than 32767 bytes [5 Illegal function call]\n"},
    {.name = "UploadsOverCapacity",
     .config = kConfig,
     .files = {{"upload/Files.bbs", uploads(201)}},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"*Error - Upload Files.bbs exceeds 200 entries"},
     .after_banner = "",
     .err = "tarnwick: the upload listing \"UPLOAD\\Files.bbs\" (./upload/Files.bbs) holds 201 "
            "entries; "
            "at most 200\n"},
    {.name = "UploadsFarOverCapacityAreCountedWhole",
     .config = kConfig,
     .files = {{"upload/Files.bbs", uploads(350)}},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"*Error - Upload Files.bbs exceeds 200 entries"},
     .after_banner = "",
     .err = "tarnwick: the upload listing \"UPLOAD\\Files.bbs\" (./upload/Files.bbs) holds 350 "
            "entries; "
            "at most 200\n"},
    {.name = "NoUploadAreaLineInACheck",
     .config = config_with("UPLOAD_AREA", {}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"*Upload Files.bbs not found - Tarnwick terminated"},
     .after_banner = "",
     .err = "tarnwick: TARNWICK.CFG has no UPLOAD_AREA line\n"},
    {.name = "UploadFolderMissing",
     .config = config_with("UPLOAD_AREA", {"UPLOAD_AREA nothere\\"}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"*Upload NOTHERE\\Files.bbs not found - Tarnwick terminated"},
     .after_banner = "",
     .err =
         "tarnwick: the upload listing \"NOTHERE\\Files.bbs\" does not exist: there is no folder "
         "./NOTHERE\n"},
    {.name = "UploadPrefixWithoutSeparator",
     .config = config_with("UPLOAD_AREA", {"UPLOAD_AREA upload"}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"*Upload UPLOADFiles.bbs not found - Tarnwick terminated"},
     .after_banner = "",
     .err =
         "tarnwick: warning: upload area UPLOAD is a folder: did you mean UPLOAD\\ ?\n"
         "tarnwick: the upload listing \"UPLOADFiles.bbs\" (./UPLOADFiles.bbs) does not exist\n"},
    {.name = "AreaFolderMissing",
     .config = with(kConfig, {"FILE_AREA nothere\\"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = with(
         {"Building Index - Used GAMES\\Files.bbs", "*Can't find NOTHERE\\Files.bbs Continuing.."},
         kFoundFoo),
     .after_banner = "",
     .err = "tarnwick: warning: area NOTHERE\\ is left out of the index: its listing "
            "\"NOTHERE\\Files.bbs\" does not exist: there is no folder ./NOTHERE\n"},
    {.name = "AreaOnADriveThatIsNotThere",
     .config = with(kConfig, {"FILE_AREA Q:\\games\\"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = with({"Building Index - Used GAMES\\Files.bbs",
                  "*Can't find Q:\\GAMES\\Files.bbs Continuing.."},
                 kFoundFoo),
     .after_banner = "",
     .err = "tarnwick: warning: area Q:\\GAMES\\ is left out of the index: its listing "
            "\"Q:\\GAMES\\Files.bbs\" does not exist: there is no drive Q:, and no DRIVE_MAP line "
            "maps "
            "it\n"},
    {.name = "AreaOnAMappedDriveWhoseFolderIsMissing",
     .config = with(kConfig, {"DRIVE_MAP Q: dosbox", "FILE_AREA Q:\\games\\"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = with({"Building Index - Used GAMES\\Files.bbs",
                  "*Can't find Q:\\GAMES\\Files.bbs Continuing.."},
                 kFoundFoo),
     .after_banner = "",
     .err = "tarnwick: warning: area Q:\\GAMES\\ is left out of the index: its listing "
            "\"Q:\\GAMES\\Files.bbs\" does not exist: there is no folder ./DOSBOX\n"},
    {.name = "NoAreaLine",
     .config = config_with("FILE_AREA", {}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs"},
     .after_banner = "",
     .err = "tarnwick: warning: TARNWICK.CFG has no FILE_AREA line; the new index lists no file, "
            "so no "
            "upload is reported\n"},
    {.name = "NoAreaLineInACheckUsesTheIndexAsItIs",
     .config = config_with("FILE_AREA", {}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = kFoundFoo,
     .after_banner = "",
     .err = ""},
    {.name = "UploadAreaIsAlsoAnArea",
     .config = with(kConfig, {"FILE_AREA Upload/"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log =
         Lines{"Building Index - Used GAMES\\Files.bbs", "Building Index - Used UPLOAD/Files.bbs",
               "Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = FOO",
               "caller sent FOO.ARJ ", "Duplicate Upload = FOO", "caller sent FOO.ARJ ",
               "Duplicate Upload = NEW"},
     .after_banner = "",
     .err = "tarnwick: warning: UPLOAD_AREA \"UPLOAD\\\" is also FILE_AREA \"UPLOAD/\" "
            "(./upload/Files.bbs): every upload is then reported as a duplicate of itself\n"},
    {.name = "BoardLogMissing",
     .config = config_with("MAX_LOG", {"MAX_LOG nolog.log"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs", "*Can't find NOLOG.LOG Continuing..",
                  "Duplicate Upload = FOO"},
     .after_banner = "",
     .err = "tarnwick: warning: the board log \"NOLOG.LOG\" (./NOLOG.LOG) does not exist; "
            "duplicates are "
            "reported without its excerpts\n"},
    {.name = "BoardLogIsTheActivityLog",
     .config = config_with("MAX_LOG", {"MAX_LOG upload\\..\\tarnwick.log"}),
     // No duplicate, so the board log is opened but never read: what it holds of this
     // run's own lines does not matter.
     .files = {{"upload/Files.bbs", crlf({"NEW.ZIP  a new one"})}},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs"},
     .after_banner = "",
     .err =
         "tarnwick: warning: MAX_LOG \"UPLOAD\\..\\TARNWICK.LOG\" is also DUP_LOG \"TARNWICK.LOG\" "
         "(./TARNWICK.LOG): the excerpts then come from the activity log, not from the board's own "
         "log\n"},
    {.name = "BoardLogIsTheIndex",
     .config = config_with("MAX_LOG", {"MAX_LOG upload\\..\\dupes.idx"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = FOO", "FOO.ZIP"},
     .after_banner = "",
     .err = "tarnwick: warning: MAX_LOG \"UPLOAD\\..\\DUPES.IDX\" is also FILE_INDEX \"DUPES.IDX\" "
            "(./dupes.idx): the excerpts then come from the index, not from the board's own log\n"},
    {.name = "AreaSubfolderMissing",
     .config = with(kConfig, {"FILE_AREA games\\old\\"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = with({"Building Index - Used GAMES\\Files.bbs",
                  "*Can't find GAMES\\OLD\\Files.bbs Continuing.."},
                 kFoundFoo),
     .after_banner = "",
     .err = "tarnwick: warning: area GAMES\\OLD\\ is left out of the index: its listing "
            "\"GAMES\\OLD\\Files.bbs\" does not exist: there is no folder ./games/OLD\n"},
    {.name = "AreaFolderWithoutListing",
     .config = with(kConfig, {"FILE_AREA empty\\"}),
     .files = {{"empty/README", "x"}},
     .arguments = {"-M"},
     .status = 0,
     .log = with(
         {"Building Index - Used GAMES\\Files.bbs", "*Can't find EMPTY\\Files.bbs Continuing.."},
         kFoundFoo),
     .after_banner = "",
     .err = "tarnwick: warning: area EMPTY\\ is left out of the index: its listing "
            "\"EMPTY\\Files.bbs\" "
            "(./empty/Files.bbs) does not exist\n"},
    {.name = "AreaPrefixWithoutSeparator",
     .config = config_with("FILE_AREA", {"FILE_AREA games"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = Lines{"*Can't find GAMESFiles.bbs Continuing..",
                  "Processed Upload Area UPLOAD\\Files.bbs"},
     .after_banner = "",
     .err =
         "tarnwick: warning: area GAMES is left out of the index: its listing \"GAMESFiles.bbs\" "
         "(./GAMESFiles.bbs) does not exist; GAMES is a folder: did you mean GAMES\\ ?\n"},
    {.name = "AreaPrefixOfSlashesOnly",
     .config = with(kConfig, {"FILE_AREA new/old"}),
     .files = {{"NEW/OLD/README", "x"}},
     .arguments = {"-M"},
     .status = 0,
     .log = with(
         {"Building Index - Used GAMES\\Files.bbs", "*Can't find NEW/OLDFiles.bbs Continuing.."},
         kFoundFoo),
     .after_banner = "",
     .err = "tarnwick: warning: area NEW/OLD is left out of the index: its listing "
            "\"NEW/OLDFiles.bbs\" "
            "(./NEW/OLDFiles.bbs) does not exist; NEW/OLD is a folder: did you mean NEW/OLD/ ?\n"},
    {.name = "AreaPrefixOfMixedSeparators",
     .config = with(kConfig, {"FILE_AREA new\\old/deep"}),
     .files = {{"NEW/OLD/DEEP/README", "x"}},
     .arguments = {"-M"},
     .status = 0,
     .log = with({"Building Index - Used GAMES\\Files.bbs",
                  "*Can't find NEW\\OLD/DEEPFiles.bbs Continuing.."},
                 kFoundFoo),
     .after_banner = "",
     .err =
         "tarnwick: warning: area NEW\\OLD/DEEP is left out of the index: its listing "
         "\"NEW\\OLD/DEEPFiles.bbs\" (./NEW/OLD/DEEPFiles.bbs) does not exist; NEW\\OLD/DEEP is a "
         "folder: did you mean NEW\\OLD/DEEP\\ ?\n"},
    {.name = "MistypedKey",
     .config = config_with("FILE_AREA", {"File_Arae games\\"}),
     .files = {},
     .arguments = {"-M"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs"},
     .after_banner = "",
     .err =
         "tarnwick: warning: line 1 of TARNWICK.CFG: \"File_Arae\" is not a key, and the line is "
         "passed over; did you mean FILE_AREA?\n"
         "tarnwick: warning: TARNWICK.CFG has no FILE_AREA line; the new index lists no file, so "
         "no "
         "upload is reported\n"},
    {.name = "KeyWithoutItsUnderscore",
     .config = config_with("MAX_LOG", {"MAXLOG board.log"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs", "*Can't find  Continuing..",
                  "Duplicate Upload = FOO"},
     .after_banner = "",
     .err = "tarnwick: warning: line 5 of TARNWICK.CFG: \"MAXLOG\" is not a key, and the line is "
            "passed "
            "over; did you mean MAX_LOG?\n"
            "tarnwick: warning: TARNWICK.CFG has no MAX_LOG line; duplicates are reported without "
            "excerpts of the board log\n"},
    {.name = "KeyFollowedByEquals",
     .config = config_with("MAX_LOG", {"MAX_LOG=board.log"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs",
                  "*Can't find *Error in processing\\ Continuing..", "Duplicate Upload = FOO"},
     .after_banner = "",
     .err = "tarnwick: warning: line 5 of TARNWICK.CFG: MAX_LOG is followed by \"=\"; only a space "
            "separates a key from its value\n"},
    {.name = "KeyFollowedByTab",
     .config = config_with("MAX_LOG", {"MAX_LOG\tboard.log"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs",
                  "*Can't find *Error in processing\\ Continuing..", "Duplicate Upload = FOO"},
     .after_banner = "",
     .err = "tarnwick: warning: line 5 of TARNWICK.CFG: MAX_LOG is followed by a tab; only a space "
            "separates a key from its value\n"},
    {.name = "KeyWithoutValue",
     .config = config_with("MAX_LOG", {"MAX_LOG"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs",
                  "*Can't find *Error in processing\\ Continuing..", "Duplicate Upload = FOO"},
     .after_banner = "",
     .err =
         "tarnwick: warning: line 5 of TARNWICK.CFG: MAX_LOG has no space before a value, so its "
         "value becomes \"*Error in processing\\\"\n"},
    {.name = "ValueThatIsNoFileName",
     .config = config_with("MAX_LOG", {"MAX_LOG board.log ; the log"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = Lines{"Processed Upload Area UPLOAD\\Files.bbs",
                  "*Can't find BOARD.LOG ; THE LOG Continuing..", "Duplicate Upload = FOO"},
     .after_banner = "",
     .err = "tarnwick: warning: line 5 of TARNWICK.CFG: the value of MAX_LOG \"BOARD.LOG ; THE "
            "LOG\" is "
            "not a usable file name\n"
            "tarnwick: warning: the board log \"BOARD.LOG ; THE LOG\" (./BOARD.LOG ; THE LOG) does "
            "not "
            "exist; duplicates are reported without its excerpts\n"},
    {.name = "DriveMapOfTheWrongShape",
     .config = with(kConfig, {"DRIVE_MAP C:/srv/bbs"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = kFoundFoo,
     .after_banner = "",
     .err = "tarnwick: warning: line 6 of TARNWICK.CFG: DRIVE_MAP \"C:/SRV/BBS\" is not a drive "
            "letter, "
            "a colon, a space and a folder (as in \"C: /srv/bbs\"); the line is passed over\n"},
    {.name = "MaxUploadsOfTheWrongShape",
     .config = with(kConfig, {"MAX_UPLOADS 20000"}),
     .files = {},
     .arguments = {"-C"},
     .status = 0,
     .log = kFoundFoo,
     .after_banner = "",
     .err =
         "tarnwick: warning: line 6 of TARNWICK.CFG: MAX_UPLOADS \"20000\" is not a whole number "
         "from 1 to 10000 in digits only; the capacity stays 200\n"},
    {.name = "UploadsOverASmallerCapacity",
     .config = with(kConfig, {"MAX_UPLOADS 1"}),
     .files = {},
     .arguments = {"-C"},
     .status = 1,
     .log = Lines{"*Error - Upload Files.bbs exceeds 1 entries"},
     .after_banner = "",
     .err =
         "tarnwick: the upload listing \"UPLOAD\\Files.bbs\" (./upload/Files.bbs) holds 2 entries; "
         "at most 1\n"},
    {.name = "Version",
     .config = kConfig,
     .files = {},
     .arguments = {"--version"},
     .status = 0,
     .log = std::nullopt,
     .after_banner = "",
     .err = ""},
    {.name = "NoModeIsAMistake",
     .config = kConfig,
     .files = {},
     .arguments = {"--check"},
     .status = 2,
     .log = std::nullopt,
     .after_banner = stream_usage(),
     .err = "tarnwick: \"--check\" selects no mode; use -M or -C (tarnwick --help for more)\n"},
    {.name = "HookWithoutUploads",
     .config = kConfig,
     .files = {},
     .arguments = {"-f"},
     .status = 2,
     .log = std::nullopt,
     .after_banner = stream_usage(),
     .err =
         "tarnwick: \"-f\" selects no mode; -F takes the uploads to check, each an argument of its "
         "own\n"},
    {.name = "HookAndUploadInOneArgument",
     .config = kConfig,
     .files = {},
     .arguments = {"-F UP/FOO.ZIP"},
     .status = 2,
     .log = std::nullopt,
     .after_banner = stream_usage(),
     .err = "tarnwick: \"-F UP/FOO.ZIP\" selects no mode; -F takes the uploads to check, each an "
            "argument of its own\n"},
    {.name = "NoSwitch",
     .config = kConfig,
     .files = {},
     .arguments = {},
     .status = 2,
     .log = std::nullopt,
     .after_banner = stream_usage(),
     .err = "tarnwick: no switch was given; use -M or -C (tarnwick --help for more)\n"},
    {.name = "SwitchAndMore",
     .config = kConfig,
     .files = {},
     .arguments = {"-m", "games"},
     .status = 2,
     .log = std::nullopt,
     .after_banner = stream_usage(),
     .err = "tarnwick: \"-m games\" selects no mode; use -M or -C (tarnwick --help for more)\n"},
    {.name = "SwitchAfterATab",
     .config = kConfig,
     .files = {},
     .arguments = {"\t-M"},
     .status = 2,
     .log = std::nullopt,
     .after_banner = stream_usage(),
     .err = "tarnwick: \"\\x09-M\" selects no mode; use -M or -C (tarnwick --help for more)\n"},
};

// Rows are named by their names in the test's output.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

#ifdef _WIN32
using testing::system_words;

// What Windows shows where POSIX systems show the path found on disk and their own reason:
// the path as written, with the system's separators, and the system's words for the error.
std::optional<std::string> windows_err(std::string_view row) {
  const std::pair<std::string_view, std::string> rows[] = {
      {"ActivityLogFolderMissing",
       "tarnwick: cannot open the activity log \"NOPE\\ACT.LOG\" (.\\NOPE\\ACT.LOG) for "
       "appending: " +
           system_words(ERROR_PATH_NOT_FOUND) + " [76 Path not found]\n"},
      {"IndexIsAFolder", "tarnwick: cannot open the index \"SUB\" (.\\SUB) for writing: " +
                             system_words(ERROR_ACCESS_DENIED) + " [75 Path/File access error]\n"},
      {"ListingLineOverTheTextLimit",
       "tarnwick: cannot read the listing of area GAMES\\ \"GAMES\\Files.bbs\" "
       "(.\\GAMES\\Files.bbs): line 2 is longer than 32767 bytes [5 Illegal function call]\n"},
      {"UploadListingLineOverTheTextLimit",
       "tarnwick: cannot read the upload listing \"UPLOAD\\Files.bbs\" (.\\UPLOAD\\Files.bbs): "
       "line 1 is longer than 32767 bytes [5 Illegal function call]\n"},
      {"UploadsOverCapacity",
       "tarnwick: the upload listing \"UPLOAD\\Files.bbs\" (.\\UPLOAD\\Files.bbs) holds 201 "
       "entries; at most 200\n"},
      {"UploadsFarOverCapacityAreCountedWhole",
       "tarnwick: the upload listing \"UPLOAD\\Files.bbs\" (.\\UPLOAD\\Files.bbs) holds 350 "
       "entries; at most 200\n"},
      {"UploadsOverASmallerCapacity",
       "tarnwick: the upload listing \"UPLOAD\\Files.bbs\" (.\\UPLOAD\\Files.bbs) holds 2 "
       "entries; at most 1\n"},
      {"IndexOnADriveThatIsNotThere",
       "tarnwick: cannot open the index \"Q:\\DUPES.IDX\" for writing: there is no drive Q:, and "
       "no DRIVE_MAP line maps it [76 Path not found]\n"},
      {"UploadAreaIsAlsoAnArea",
       "tarnwick: warning: UPLOAD_AREA \"UPLOAD\\\" is also FILE_AREA \"UPLOAD/\" "
       "(.\\UPLOAD\\Files.bbs): every upload is then reported as a duplicate of itself\n"},
      {"BoardLogIsTheIndex",
       "tarnwick: warning: MAX_LOG \"UPLOAD\\..\\DUPES.IDX\" is also FILE_INDEX \"DUPES.IDX\" "
       "(.\\DUPES.IDX): the excerpts then come from the index, not from the board's own log\n"},
      {"AreaSubfolderMissing",
       "tarnwick: warning: area GAMES\\OLD\\ is left out of the index: its listing "
       "\"GAMES\\OLD\\Files.bbs\" does not exist: there is no folder .\\GAMES\\OLD\n"},
      {"AreaFolderWithoutListing",
       "tarnwick: warning: area EMPTY\\ is left out of the index: its listing "
       "\"EMPTY\\Files.bbs\" (.\\EMPTY\\Files.bbs) does not exist\n"},
  };
  for (const auto& [name, err] : rows)
    if (name == row) return err;
  return std::nullopt;
}

// Any other row: the same text, with the shown paths in the system's separators.
std::string with_backslashes(std::string err) {
  for (std::size_t at = err.find("./"); at != std::string::npos; at = err.find("./", at + 1)) {
    if (at > 0 && err[at - 1] != '(' && err[at - 1] != ' ') continue;
    for (std::size_t i = at + 1; i < err.size() && err[i] != ')' && err[i] != ' ' && err[i] != '\n';
         ++i)
      if (err[i] == '/') err[i] = '\\';
  }
  return err;
}
#endif

class Diagnostics : public ::testing::TestWithParam<Row> {};

TEST_P(Diagnostics, StandardErrorAloneTellsOfIt) {
  const Row& row = GetParam();
#ifdef _WIN32
  // A machine with a drive Q: would have the index written there.
  if (row.name == std::string("IndexOnADriveThatIsNotThere") &&
      (GetLogicalDrives() & (1u << ('Q' - 'A'))) != 0) {
    GTEST_SKIP() << "this machine has a drive Q:";
  }
#endif
  ScratchDir dir;
  dir.write("games/Files.bbs", crlf({"FOO.ZIP  a game"}));
  dir.write("upload/Files.bbs", crlf({"FOO.ARJ  the same game", "NEW.ZIP  a new one"}));
  dir.write("board.log", crlf({"caller sent FOO.ARJ today"}));
  const bool check = row.arguments == std::vector<std::string>{"-C"};
  if (check && row.name != std::string("CheckWithoutIndex"))
    dir.write("dupes.idx", crlf({"FOO.ZIP"}));
  if (row.config) dir.write("TARNWICK.CFG", crlf(*row.config));
  for (const auto& [name, bytes] : row.files)
    dir.write(name, bytes);

  const Ran ran = run_tarnwick(dir.root, row.arguments);

  std::string err = row.err;
#ifdef _WIN32
  const std::optional<std::string> own = windows_err(row.name);
  err = testing::on_standard_error(own ? *own : with_backslashes(err));
#endif
  const std::string here = std::filesystem::canonical(dir.root).string();
  if (const auto at = err.find("<dir>"); at != std::string::npos) err.replace(at, 5, here);
  EXPECT_EQ(ran.err, err);
  EXPECT_EQ(ran.status, row.status);
  if (row.log) {
    Lines section = {"<stamp>Begin TARNWICK.LOG"};
    for (const std::string& line : *row.log)
      section.push_back("<stamp>" + line);
    section.push_back("<stamp>End TARNWICK.LOG");
    const std::string screen = crlf(section);
    EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")), screen + "\r\n");
    EXPECT_EQ(mask_stamps(ran.out), stream_banner() + stream_logging_header() + screen);
  } else if (row.arguments != std::vector<std::string>{"--version"}) {
    EXPECT_FALSE(dir.exists("TARNWICK.LOG"));
    EXPECT_EQ(ran.out, stream_banner() + row.after_banner);
  } else {
    EXPECT_EQ(ran.out, "tarnwick 1.00\n");
    EXPECT_FALSE(dir.exists("TARNWICK.LOG"));
    EXPECT_FALSE(dir.exists("DUPES.IDX"));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Diagnostics, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked for help in any of the usual ways, the usage screen is the answer, not a mistake.
TEST(HelpSwitch, ShowsTheUsageScreenAndSucceeds) {
  ScratchDir dir;
  for (const char* ask : {"--help", "--HELP", "--Help", "-h", "-H", "-?", "/?"}) {
    const Ran ran = run_tarnwick(dir.root, {ask});
    EXPECT_EQ(ran.status, 0) << ask;
    EXPECT_EQ(ran.out, stream_banner() + stream_usage()) << ask;
    EXPECT_EQ(ran.err, "") << ask;
  }
  for (const char* near : {"--helpme", "-help", "?", "--h", "/h"}) {
    EXPECT_EQ(run_tarnwick(dir.root, {near}).status, 2) << near;
  }
}

#ifndef _WIN32
// Standard error on a terminal, standard output elsewhere: the screen is no terminal, so
// no frame can be drawn over, and each line is written at once. Held, the lines would come
// only after the run, behind a line end.
TEST(StandardErrorOnATerminal, LinesAreNotHeldWhenTheScreenIsElsewhere) {
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(with(kConfig, {"FILE_AREA gone\\"})));
  dir.write("games/Files.bbs", crlf({"FOO.ZIP  a game"}));
  dir.write("upload/Files.bbs", crlf({"NEW.ZIP  a new one"}));
  dir.write("board.log", crlf({"a quiet day"}));

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  // Held open here, so that what the run wrote stays readable once it has ended; raw, so
  // that the bytes come through as written.
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios mode;
  ASSERT_EQ(::tcgetattr(slave, &mode), 0);
  ::cfmakeraw(&mode);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &mode), 0);

  const pid_t pid = testing::spawn_tarnwick(dir.root, {"-M"}, dir.path("out"), terminal);
  ASSERT_GT(pid, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The run has ended, so all it wrote is there to be read at once.
  char buffer[4096];
  pollfd ready{master, POLLIN, 0};
  const ssize_t got = ::poll(&ready, 1, 1000) > 0 ? ::read(master, buffer, sizeof buffer) : 0;
  const std::string err(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  ::close(slave);
  ::close(master);
  EXPECT_EQ(err,
            "tarnwick: warning: area GONE\\ is left out of the index: its listing "
            "\"GONE\\Files.bbs\" does not exist: there is no folder ./GONE\n");
  EXPECT_TRUE(dir.read("out").starts_with(stream_banner() + stream_logging_header()));
}
#endif

}  // namespace
}  // namespace tarnwick
