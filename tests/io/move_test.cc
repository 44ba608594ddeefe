// Moving a file without ever replacing one: a rename within a file system, a copy flushed to
// disk and then the removal of the original between two (made to happen here by an
// injection, and for real where the system has a second file system at hand), and the
// refusals, after which the original stays where it was and no part of a copy is left.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "io/platform.h"
#include "io/run_error.h"
#include "io/text_file.h"
#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Several buffers of bytes, beginning as a text file saved by a Windows editor (a byte-order
// mark) and holding bytes that end or break a text (an end-of-file mark, a NUL byte): a
// move keeps every byte of an upload.
const std::string kBytes =
    "\xEF\xBB\xBF" + std::string(3 << 20, 'u') + "\x1a" + std::string(1, '\0') + "the end\r\n";

Injection injected(InjectionKind kind, const std::string& file, int error = 0,
                   std::uint64_t after = 0) {
  Injection injection;
  injection.kind = kind;
  injection.file = file;
  injection.error = error;
  injection.after = after;
  return injection;
}

struct MoveTest : ::testing::Test {
  ScratchDir dir;
  InjectionPlan plan;
  OpenFiles files;
  MoveTest() { files.injections = &plan; }
  void across() { plan.injections.push_back(injected(InjectionKind::other_device, "UP.ZIP")); }
};

TEST_F(MoveTest, RenameAndCopyEachMoveTheFileWhole) {
  for (const bool copy : {false, true}) {
    plan.injections.clear();
    if (copy) across();
    dir.write("up/UP.ZIP", kBytes);
    dir.make_dir("quar");
    EXPECT_TRUE(move_file(files, dir.path("UP/up.zip"), dir.path("QUAR/Up.Zip"), FileRole::upload))
        << copy;
    EXPECT_FALSE(dir.exists("up/UP.ZIP")) << copy;
    EXPECT_EQ(dir.read("quar/Up.Zip"), kBytes) << copy;
    fs::remove(dir.path("quar/Up.Zip"));
  }
}

#ifndef _WIN32
TEST_F(MoveTest, CopyKeepsThePermissions) {
  across();
  dir.write("up/UP.ZIP", "x");
  ::chmod(dir.path("up/UP.ZIP").c_str(), 0604);
  ASSERT_EQ(platform_move(dir.path("up/UP.ZIP"), dir.path("moved"), &plan), 0);
  struct stat st {};
  ::stat(dir.path("moved").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}
#endif

// Whatever stands at the destination stays, in any case of a to z, and so does the
// original: a file, a folder.
TEST_F(MoveTest, NothingIsReplaced) {
  for (const bool copy : {false, true}) {
    plan.injections.clear();
    if (copy) across();
    dir.write("up/UP.ZIP", "new");
    dir.write("quar/up.zip", "old");
    dir.make_dir("quar/UP.ZIP.1");
    EXPECT_FALSE(
        move_file(files, dir.path("up/UP.ZIP"), dir.path("quar/UP.ZIP"), FileRole::upload));
    EXPECT_FALSE(
        move_file(files, dir.path("up/UP.ZIP"), dir.path("quar/UP.ZIP.1"), FileRole::upload));
    EXPECT_EQ(dir.read("up/UP.ZIP"), "new") << copy;
    EXPECT_EQ(dir.read("quar/up.zip"), "old") << copy;
    EXPECT_TRUE(fs::is_directory(dir.path("quar/UP.ZIP.1"))) << copy;
  }
}

// A copy that fails at any step is removed again; the original stays, whole.
TEST_F(MoveTest, AFailedCopyLeavesTheOriginal) {
  struct Case {
    const char* what;
    Injection injection;
    int code;
  } cases[] = {
      {"the disk fills", injected(InjectionKind::fail_write, "MOVED", ENOSPC, 1 << 20), kDiskFull},
      {"a read of the original fails", injected(InjectionKind::fail_read, "UP.ZIP", EIO, 5000),
       kPathFileAccessError},
      {"the original cannot be opened", injected(InjectionKind::refuse_open, "UP.ZIP", EACCES),
       kPathFileAccessError},
      {"the copy's close fails", injected(InjectionKind::fail_close, "MOVED", ENOSPC), kDiskFull},
  };
  for (const Case& c : cases) {
    plan.injections.clear();
    across();
    plan.injections.push_back(c.injection);
    dir.write("up/UP.ZIP", kBytes);
    int system_error = 0;
    EXPECT_EQ(platform_move(dir.path("up/UP.ZIP"), dir.path("MOVED"), &plan, &system_error), c.code)
        << c.what;
    EXPECT_NE(system_error, 0) << c.what;
    EXPECT_EQ(dir.read("up/UP.ZIP"), kBytes) << c.what;
    EXPECT_FALSE(dir.exists("MOVED")) << c.what;
  }
}

// The refusal names both files, the original as what it is to the run.
TEST_F(MoveTest, AMissingFolderIsPathNotFound) {
  for (const bool copy : {false, true}) {
    plan.injections.clear();
    if (copy) across();
    dir.write("up/UP.ZIP", "x");
    try {
      move_file(files, dir.path("up/UP.ZIP"), dir.path("NOWHERE/UP.ZIP"), FileRole::upload);
      ADD_FAILURE() << "no failure raised";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code, kPathNotFound) << copy;
      EXPECT_EQ(e.action, FileAction::move);
      EXPECT_EQ(e.role, FileRole::upload);
      EXPECT_EQ(e.file, dir.path("up/UP.ZIP"));
      EXPECT_EQ(e.to_file, dir.path("NOWHERE/UP.ZIP"));
      EXPECT_FALSE(e.reason.empty());
    }
    EXPECT_TRUE(dir.exists("up/UP.ZIP")) << copy;
  }
  // The folder there, but not the file: the original's absence.
  EXPECT_EQ(platform_move(dir.path("gone"), dir.path("up/x"), nullptr), kFileNotFound);
}

// A second file system, where the system has one apart from the scratch folders'.
TEST(MoveAcrossFileSystems, CopiesThenRemoves) {
  std::string why;
  const std::string other = testing::other_file_system(why);
  if (other.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  ScratchDir quarantine(other);
  dir.write("UP.ZIP", kBytes);
  OpenFiles files;
  EXPECT_TRUE(move_file(files, dir.path("UP.ZIP"), quarantine.path("UP.ZIP"), FileRole::upload));
  EXPECT_FALSE(dir.exists("UP.ZIP"));
  EXPECT_EQ(quarantine.read("UP.ZIP"), kBytes);
  dir.write("UP.ZIP", "again");
  EXPECT_FALSE(move_file(files, dir.path("UP.ZIP"), quarantine.path("up.zip"), FileRole::upload));
  EXPECT_EQ(dir.read("UP.ZIP"), "again");
}

}  // namespace
}  // namespace tarnwick
