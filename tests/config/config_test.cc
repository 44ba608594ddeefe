// Reading TARNWICK.CFG into Settings.
#include "config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/config_keys.h"
#include "io/run_error.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::ScratchDir;

Settings read(const ScratchDir& dir, const std::string& bytes) {
  dir.write("TARNWICK.CFG", bytes);
  OpenFiles files;
  Settings settings;
  EXPECT_TRUE(read_config(files, settings, dir.path("TARNWICK.CFG")));
  EXPECT_EQ(free_handle(files), 1);  // closed again
  return settings;
}

TEST(ReadConfig, SettingLines) {
  ScratchDir dir;
  struct Case {
    const char* line;
    std::string Settings::*field;  // nullptr: the first FILE_AREA entry
    std::string value;
  } cases[] = {
      {"file_area c:\\bbs\\files1\\", nullptr, "C:\\BBS\\FILES1\\"},
      {"   FILE_AREA   C:\\A\\   ", nullptr, "C:\\A\\"},
      {"FILE_AREA C:\\MY FILES\\", nullptr, "C:\\MY FILES\\"},
      {"FILE_AREA C:\\A\\\t", nullptr, "C:\\A\\\t"},
      {"FILE_AREA", nullptr, "*Error in processing\\"},
      {"FILE_AREA=C:\\A\\", nullptr, "*Error in processing\\"},
      {"FILE_AREA\tC:\\A\\", nullptr, "*Error in processing\\"},
      {"FILE_AREA\tC:\\A\\ ", nullptr, ""},
      {"FILE_AREAS C:\\A\\", nullptr, "C:\\A\\"},
      {"upload_area c:\\up\\", &Settings::upload_area, "C:\\UP\\"},
      {"FILE_INDEX2 X.IDX", &Settings::file_index, "X.IDX"},
      {"Dup_Log c:\\bbs\\dupes.log", &Settings::dup_log, "C:\\BBS\\DUPES.LOG"},
      {"MAX_LOG c:\\max\\log.bbs", &Settings::max_log, "C:\\MAX\\LOG.BBS"},
  };
  for (const Case& c : cases) {
    const Settings s = read(dir, crlf({c.line}));
    if (c.field == nullptr) {
      ASSERT_EQ(s.file_areas.size(), 1u) << c.line;
      EXPECT_EQ(s.file_areas[0], c.value) << c.line;
    } else {
      EXPECT_EQ(s.*c.field, c.value) << c.line;
      EXPECT_TRUE(s.file_areas.empty()) << c.line;
    }
  }
}

// The lines that change what a report says and how many uploads are taken; each starts
// off, and a line of the wrong shape leaves its setting as without it.
TEST(ReadConfig, ReportSettingLines) {
  ScratchDir dir;
  using Names = std::vector<std::string>;
  struct Case {
    std::vector<std::string> lines;
    bool show_where;
    Names ignored;
    int max_uploads;
  } cases[] = {
      {{}, false, {}, 200},
      {{"SHOW_WHERE YES"}, true, {}, 200},
      {{"  show_where yes  "}, true, {}, 200},
      {{"SHOW_WHERE NO"}, false, {}, 200},
      {{"SHOW_WHERE YESS"}, false, {}, 200},
      {{"SHOW_WHERE Y"}, false, {}, 200},
      {{"SHOW_WHERE"}, false, {}, 200},
      {{"SHOW_WHERE\tYES"}, false, {}, 200},
      {{"SHOW_WHERE YES", "SHOW_WHERE NO"}, false, {}, 200},  // the last line wins
      {{"SHOW_WHEREVER YES"}, true, {}, 200},                 // only the start is compared
      {{"IGNORE_NAME FILES.BBS"}, false, {"FILES.BBS"}, 200},
      {{"ignore_name files.tar.gz", "IGNORE_NAME README", "IGNORE_NAME .PROFILE"},
       false,
       {"FILES.TAR.GZ", "README", ".PROFILE"},
       200},
      {{"IGNORE_NAME MY FILE.ZIP"}, false, {"MY FILE.ZIP"}, 200},
      {{"MAX_UPLOADS 500"}, false, {}, 500},
      {{"max_uploads 1"}, false, {}, 1},
      {{"MAX_UPLOADS 10000"}, false, {}, 10000},
      {{"MAX_UPLOADS 00042"}, false, {}, 42},
      {{"MAX_UPLOADS   300   "}, false, {}, 300},
      {{"MAX_UPLOADS 10001"}, false, {}, 200},
      {{"MAX_UPLOADS 0"}, false, {}, 200},
      {{"MAX_UPLOADS 000"}, false, {}, 200},
      {{"MAX_UPLOADS -1"}, false, {}, 200},
      {{"MAX_UPLOADS +300"}, false, {}, 200},
      {{"MAX_UPLOADS 3 00"}, false, {}, 200},
      {{"MAX_UPLOADS 300X"}, false, {}, 200},
      {{"MAX_UPLOADS 1E3"}, false, {}, 200},
      {{"MAX_UPLOADS 300\t"}, false, {}, 200},
      {{"MAX_UPLOADS"}, false, {}, 200},
      {{"MAX_UPLOADS 184467440737095516170"}, false, {}, 200},
      {{"MAX_UPLOADS 300", "MAX_UPLOADS 400"}, false, {}, 400},
      {{"MAX_UPLOADS 300", "MAX_UPLOADS many"}, false, {}, 200},
  };
  for (const Case& c : cases) {
    const Settings s = read(dir, crlf(c.lines));
    const std::string what = c.lines.empty() ? "no line" : c.lines.back();
    EXPECT_EQ(s.show_where, c.show_where) << what;
    EXPECT_EQ(s.ignored_names, c.ignored) << what;
    EXPECT_EQ(s.max_uploads, c.max_uploads) << what;
    EXPECT_TRUE(s.file_areas.empty() && s.upload_area.empty() && s.max_log.empty()) << what;
  }
}

// A drive letter and its folder; a line of any other shape is passed over, and of two
// lines for one letter the last wins.
TEST(ReadConfig, DriveMapLines) {
  ScratchDir dir;
  using Drives = std::vector<std::pair<char, std::string>>;  // every letter mapped
  struct Case {
    std::vector<std::string> lines;
    Drives drives;
  } cases[] = {
      {{}, {}},
      {{"DRIVE_MAP C: /srv/bbs"}, {{'C', "/SRV/BBS"}}},
      {{"  drive_map d:   /mnt/Old Disk  "}, {{'D', "/MNT/OLD DISK"}}},
      {{"DRIVE_MAP C: /first", "DRIVE_MAP C: /second"}, {{'C', "/SECOND"}}},
      {{"DRIVE_MAP C: /c", "DRIVE_MAP Z: /z", "DRIVE_MAP C: /again"},
       {{'C', "/AGAIN"}, {'Z', "/Z"}}},
      {{"DRIVE_MAP C: /c", "DRIVE_MAP C:/wrong"}, {{'C', "/C"}}},
      {{"DRIVE_MAP C:"}, {}},
      {{"DRIVE_MAP C:   "}, {}},
      {{"DRIVE_MAP CD: /x"}, {}},
      {{"DRIVE_MAP 1: /x"}, {}},
      {{"DRIVE_MAP C:\t/x"}, {}},
      {{"DRIVE_MAP\tC: /x"}, {}},
  };
  for (const Case& c : cases) {
    const Settings s = read(dir, crlf(c.lines));
    Drives mapped;
    for (std::size_t letter = 0; letter < s.drive_map.size(); ++letter) {
      if (!s.drive_map[letter].empty()) {
        mapped.emplace_back(static_cast<char>('A' + letter), s.drive_map[letter]);
      }
    }
    EXPECT_EQ(mapped, c.drives) << (c.lines.empty() ? "no line" : c.lines.back());
  }
}

// QUARANTINE names a folder, so it ends with a separator; HOOK_FAILURE is ACCEPT or it is
// off. Both start off, and the last line of each wins.
TEST(ReadConfig, UploadCheckSettingLines) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> lines;
    std::string quarantine;
    bool accept;
  } cases[] = {
      {{}, "", false},
      {{"QUARANTINE c:\\bbs\\held"}, "C:\\BBS\\HELD\\", false},
      {{"QUARANTINE c:\\bbs\\held\\"}, "C:\\BBS\\HELD\\", false},
      {{"quarantine /srv/held/  "}, "/SRV/HELD/", false},
      {{"QUARANTINE   held  "}, "HELD\\", false},
      {{"QUARANTINE my held files"}, "MY HELD FILES\\", false},
      {{"QUARANTINE "}, "", false},
      {{"QUARANTINE"}, "*Error in processing\\", false},
      {{"QUARANTINE a", "QUARANTINE b/"}, "B/", false},
      {{"QUARANTINE a", "QUARANTINE "}, "", false},
      {{"HOOK_FAILURE ACCEPT"}, "", true},
      {{"  hook_failure accept  "}, "", true},
      {{"HOOK_FAILURE REJECT"}, "", false},
      {{"HOOK_FAILURE ACCEPTED"}, "", false},
      {{"HOOK_FAILURE YES"}, "", false},
      {{"HOOK_FAILURE"}, "", false},
      {{"HOOK_FAILURE\tACCEPT"}, "", false},
      {{"HOOK_FAILURE ACCEPT", "HOOK_FAILURE REJECT"}, "", false},
      {{"HOOK_FAILURE REJECT", "HOOK_FAILURE ACCEPT"}, "", true},
      {{"HOOK_FAILURES ACCEPT"}, "", true},  // only the start is compared
  };
  for (const Case& c : cases) {
    const Settings s = read(dir, crlf(c.lines));
    const std::string what = c.lines.empty() ? "no line" : c.lines.back();
    EXPECT_EQ(s.quarantine, c.quarantine) << what;
    EXPECT_EQ(s.hook_failure_accept, c.accept) << what;
    EXPECT_TRUE(s.file_areas.empty() && s.upload_area.empty() && !s.show_where) << what;
  }
}

// A line is a key's when it begins with the key, so no key may begin with another: the
// first one tried would take the other's lines.
TEST(ConfigKeys, NoKeyBeginsWithAnother) {
  for (const ConfigKey& key : config_keys()) {
    for (const ConfigKey& other : config_keys()) {
      if (&key == &other) continue;
      EXPECT_FALSE(key.name.starts_with(other.name)) << key.name << " begins with " << other.name;
    }
    // Each key's line is its own, whatever follows the name.
    EXPECT_EQ(key_of(key.name), &key) << key.name;
    EXPECT_EQ(key_of(std::string(key.name) + "S X"), &key) << key.name;
  }
}

TEST(ReadConfig, LinesPassedOver) {
  ScratchDir dir;
  for (const char* line :
       {"\tFILE_AREA C:\\A\\", "; FILE_AREA C:\\A\\", "", "MAX_LO G x", "FILE_ARE C:\\A\\",
        "X FILE_AREA C:\\A\\", "SHOW_WHER YES", ";SHOW_WHERE YES", "IGNORE_NAM FILES",
        "MAX_UPLOAD 500", "MAX_UPLOADX"}) {
    const Settings s = read(dir, crlf({line}));
    EXPECT_TRUE(s.file_areas.empty() && s.max_log.empty()) << line;
    EXPECT_TRUE(!s.show_where && s.ignored_names.empty() && s.max_uploads == 200) << line;
  }
}

TEST(ReadConfig, RepeatsAndOrder) {
  ScratchDir dir;
  const Settings s =
      read(dir, crlf({"FILE_AREA A\\", "UPLOAD_AREA U1\\", "FILE_AREA B\\", "UPLOAD_AREA U2\\"}) +
                    "DUP_LOG LAST.LOG");  // last line without a line end
  EXPECT_EQ(s.file_areas, (std::vector<std::string>{"A\\", "B\\"}));
  EXPECT_EQ(s.upload_area, "U2\\");
  EXPECT_EQ(s.dup_log, "LAST.LOG");
}

TEST(ReadConfig, LinuxLineEnds) {
  ScratchDir dir;
  const Settings s = read(dir, "FILE_AREA a/\nDUP_LOG x.log\n");
  EXPECT_EQ(s.file_areas, (std::vector<std::string>{"A/"}));
  EXPECT_EQ(s.dup_log, "X.LOG");
}

TEST(ReadConfig, FileWithoutLines) {
  ScratchDir dir;
  for (const char* bytes : {"",
                            "\x1a"
                            "DUP_LOG X\r\n"}) {
    const Settings s = read(dir, bytes);
    EXPECT_TRUE(s.dup_log.empty());
  }
}

TEST(ReadConfig, MissingFile) {
  ScratchDir dir;
  OpenFiles files;
  Settings settings;
  EXPECT_FALSE(read_config(files, settings, dir.path("TARNWICK.CFG")));
}

TEST(ReadConfig, AtMost100FileAreas) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 0; i < 100; ++i)
    bytes += "FILE_AREA A" + std::to_string(i) + "\\\r\n";
  EXPECT_EQ(read(dir, bytes).file_areas.size(), 100u);
  dir.write("TARNWICK.CFG", bytes + "FILE_AREA ONE_TOO_MANY\\\r\n");
  OpenFiles files;
  Settings settings;
  try {
    read_config(files, settings, dir.path("TARNWICK.CFG"));
    FAIL() << "a 101st FILE_AREA line was taken";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, kSubscriptOutOfRange);
  }
}

}  // namespace
}  // namespace tarnwick
