// Whole runs on boards as they are found in the field: listings and logs from real boards
// (read from the shared real-data folder beside the repository when it is there), a log
// whose line ends change part-way, tab-indented continuation lines, names in another case,
// and a DOS configuration with drive letters run through DRIVE_MAP.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

const fs::path kRealData = fs::path(TARNWICK_SOURCE_DIR).parent_path() / "shared" / "realdata";

// The bytes of a real-data file; empty when the folder is not beside the repository.
std::string real(const std::string& name) {
  std::ifstream in(kRealData / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

#define NEED_REAL_DATA(name)                                                        \
  if (real(name).empty()) GTEST_SKIP() << "no real data at " << (kRealData / name); \
  static_assert(true)

std::string section(const std::string& log_name, const Lines& lines) {
  Lines stamped = {"<stamp>Begin " + log_name};
  for (const std::string& line : lines)
    stamped.push_back("<stamp>" + line);
  stamped.push_back("<stamp>End " + log_name);
  stamped.push_back("");
  return crlf(stamped);
}

const Lines kConfig = {"FILE_AREA games\\", "UPLOAD_AREA upload\\", "FILE_INDEX dupes.idx",
                       "DUP_LOG tarnwick.log", "MAX_LOG board.log"};

// A board log moved from DOS to Linux: CR LF lines, then LF alone. Every line after the
// switch is a line of its own, and each gives its own excerpt.
TEST(RealBoards, BoardLogWhoseLineEndsChangePartWay) {
  NEED_REAL_DATA("logs/mystic_errors.log");
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(kConfig));
  dir.write("games/Files.bbs", crlf({"UPLOADS.ARJ  an archive of the upload area"}));
  dir.write("upload/Files.bbs", crlf({"Uploads.zip  the same again"}));
  dir.write("board.log", real("logs/mystic_errors.log"));
  const Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")),
            section("TARNWICK.LOG",
                    {"Building Index - Used GAMES\\Files.bbs",
                     "Processed Upload Area UPLOAD\\Files.bbs", "Duplicate Upload = Uploads",
                     "2025.13.05 10:34:01 MYSTIC 001 Filebase path does not exist: Uploads",
                     "2025.26.05 15:59:41 MYSTIC 001 Filebase path does not exist: Uploads"}));
}

// A configuration edited once with a Linux tool: one of its lines ends with LF alone.
TEST(RealBoards, ConfigurationWithOneBareLineFeed) {
  ScratchDir dir;
  dir.write("TARNWICK.CFG",
            "FILE_AREA games\\\r\nUPLOAD_AREA upload\\\nFILE_INDEX dupes.idx\r\n"
            "DUP_LOG tarnwick.log\r\nMAX_LOG board.log\r\n");
  dir.write("games/Files.bbs", crlf({"DOOM.ZIP  Doom"}));
  dir.write("upload/Files.bbs", crlf({"DOOM.ARJ  Doom again"}));
  dir.write("board.log", crlf({"got DOOM.ARJ today"}));
  const Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")),
            section("TARNWICK.LOG", {"Building Index - Used GAMES\\Files.bbs",
                                     "Processed Upload Area UPLOAD\\Files.bbs",
                                     "Duplicate Upload = DOOM", "got DOOM.ARJ "}));
}

// A real listing whose descriptions go on in lines indented with tabs: only the 48 entry
// lines are files, in the index and in the upload list.
TEST(RealBoards, TabIndentedContinuationLines) {
  const std::string listing = "ansi-bbs/files_bbs-gus_archive-toastednet_org.bbs";
  NEED_REAL_DATA(listing);
  const Lines names = {
      "ZONE66G.ZIP",  "XWINGUPD.ZIP", "XIXIT.ZIP",    "XCOM14.ZIP",   "WOLFSNDS.ZIP",
      "WCAR_GUS.ZIP", "WARCFP15.ZIP", "WARCD15.ZIP",  "USNFGUS.ZIP",  "USAIL311.ZIP",
      "USAIL310.ZIP", "ULTWLF13.ZIP", "U8GUS.ZIP",    "U7GUS.ZIP",    "TETROLIS.ZIP",
      "T7G-FIX.ZIP",  "ROE2UP.ZIP",   "PGA486US.ZIP", "PD2_GUS.ZIP",  "MOO_GUS.ZIP",
      "MOMGUS.ZIP",   "MEGARACE.ZIP", "LOREAIL.ZIP",  "LOLSOUND.ZIP", "LOLP111A.ZIP",
      "INDY.ZIP",     "HH1.ZIP",      "GUSSEAL.ZIP",  "GUSFARM.ZIP",  "GUSCITY.ZIP",
      "GUSBIO.ZIP",   "GUS32.EXE",    "GUS-SYND.ZIP", "GRAVUAKM.ZIP", "GENMIDI.EXE",
      "GAIL3214.ZIP", "GAIL3213.ZIP", "FIFAGRAV.ZIP", "ESGUSFIX.ZIP", "DUNE2AIL.ZIP",
      "DLCD11.EXE",   "DL3511.EXE",   "DINOGRAV.ZIP", "CMO1BB.ZIP",   "BARIS101.ZIP",
      "AOD11GUS.ZIP", "AIL_HOLD.ZIP", "AILPATCH.ZIP",
  };
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(kConfig));
  dir.write("games/Files.bbs", real(listing));
  dir.write("upload/Files.bbs", real(listing));
  const Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(dir.read("DUPES.IDX"), crlf(names));
  Lines lines = {"Building Index - Used GAMES\\Files.bbs",
                 "Processed Upload Area UPLOAD\\Files.bbs", "*Can't find BOARD.LOG Continuing.."};
  for (const std::string& name : names)
    lines.push_back("Duplicate Upload = " + name.substr(0, name.find('.')));
  EXPECT_EQ(mask_stamps(dir.read("TARNWICK.LOG")), section("TARNWICK.LOG", lines));
}

// The board's own DOS configuration, unchanged but for one DRIVE_MAP line, on a folder
// laid out as a DOS emulator keeps drive C: (names in lower case). Paths in the log stay as
// configured; names match in any case, in the listings and in the board log. The listings
// are cut down from a real board's: heading lines that begin with a space, an entry with no
// description, and names that share a prefix.
TEST(RealBoards, DosConfigurationThroughADriveMap) {
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf({
                                "; the board's own configuration",
                                "DRIVE_MAP C: dosbox/c",
                                "FILE_AREA C:\\BBS\\LATEST\\",
                                "FILE_AREA C:\\BBS\\TCJ\\",
                                "FILE_AREA D:\\CDROM\\",
                                "UPLOAD_AREA C:BBS\\UPLOADS\\",
                                "FILE_INDEX C:\\BBS\\DUPES.IDX",
                                "DUP_LOG C:\\BBS\\ACTIVITY.LOG",
                                "MAX_LOG C:\\BBS\\LOGS\\SYSTEM.LOG",
                            }));
  dir.write("dosbox/c/bbs/latest/files.bbs",
            crlf({" CP/M CDROM, Sep. 1994.", " -----------------------", " Latest Files",
                  "ZF11.LBR     Version 1.1 of the ZFILER shell (at last).",
                  "ZF11HELP.LBR Help files for ZFiler, v1.1.", "ZF11SRC.LBR  Source code"}));
  dir.write("dosbox/c/bbs/tcj/files.bbs",
            crlf({" The Computer Journal", "TCJ25.MAG    ", "TCJ25.WZ     No description."}));
  dir.write("dosbox/c/bbs/uploads/files.bbs",
            crlf({"zf11.lbr     ZFILER again", "TCJ25.ZIP    the magazine", "NEWONE.ZIP   new"}));
  dir.write("dosbox/c/bbs/logs/system.log",
            crlf({"12-20-94 10:01 Jay uploaded zf11.lbr (40k)", "12-20-94 10:05 moved ZF11.LBR",
                  "12-21-94 09:00 Bob uploaded TCJ25.ZIP"}));
  const Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  const std::string log = "C:\\BBS\\ACTIVITY.LOG";
  EXPECT_EQ(mask_stamps(dir.read("dosbox/c/bbs/ACTIVITY.LOG")),
            section(log, {
                             "Building Index - Used C:\\BBS\\LATEST\\Files.bbs",
                             "Building Index - Used C:\\BBS\\TCJ\\Files.bbs",
                             "*Can't find D:\\CDROM\\Files.bbs Continuing..",
                             "Processed Upload Area C:BBS\\UPLOADS\\Files.bbs",
                             "Duplicate Upload = zf11",
                             "12-20-94 10:01 Jay uploaded zf11.lbr ",
                             "12-20-94 10:05 moved ZF11.LBR",
                             "Duplicate Upload = TCJ25",
                             "12-21-94 09:00 Bob uploaded TCJ25.ZIP",
                             "Duplicate Upload = TCJ25",
                             "12-21-94 09:00 Bob uploaded TCJ25.ZIP",
                         }));
  EXPECT_EQ(dir.read("dosbox/c/bbs/DUPES.IDX"),
            crlf({"ZF11.LBR", "ZF11HELP.LBR", "ZF11SRC.LBR", "TCJ25.MAG", "TCJ25.WZ"}));
  EXPECT_FALSE(dir.exists("TARNWICK.LOG"));
}

// Upload names match the listed names and the board log's lines in any case of a to z, and
// are reported as the upload listing spells them, each spelling with the same excerpts;
// other bytes compare as they are.
TEST(RealBoards, NamesInAnotherCase) {
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf(kConfig));
  dir.write("games/Files.bbs",
            crlf({"ZF11.LBR  listed", "CAF\x82.ZIP  listed", "MIXED.ZIP x", "OTHER.ZIP x"}));
  dir.write("upload/Files.bbs",
            crlf({"zf11.lbr  again", "caf\x90.zip  other byte", "Mixed.arj x", "ZF11.ARJ x"}));
  dir.write("board.log", crlf({"got zf11.lbr", "got ZF11.LBR", "got Mixed.arj ok"}));
  const Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(
      mask_stamps(dir.read("TARNWICK.LOG")),
      section("TARNWICK.LOG",
              {"Building Index - Used GAMES\\Files.bbs", "Processed Upload Area UPLOAD\\Files.bbs",
               "Duplicate Upload = zf11", "got zf11.lbr", "got ZF11.LBR", "Duplicate Upload = ZF11",
               "got zf11.lbr", "got ZF11.LBR", "Duplicate Upload = Mixed", "got Mixed.arj "}));
}

}  // namespace
}  // namespace tarnwick
