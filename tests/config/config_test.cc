// Reading TARNWICK.CFG into Settings.
#include "config/config.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(ReadConfig, LinesPassedOver) {
  ScratchDir dir;
  for (const char* line : {"\tFILE_AREA C:\\A\\", "; FILE_AREA C:\\A\\", "", "MAX_LO G x",
                           "FILE_ARE C:\\A\\", "X FILE_AREA C:\\A\\"}) {
    const Settings s = read(dir, crlf({line}));
    EXPECT_TRUE(s.file_areas.empty() && s.max_log.empty()) << line;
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
