// Files written anew in place of an old one: the new text goes to a file beside it, which
// takes the old one's place only when committed; and names under a mapped drive letter.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/run_error.h"
#include "io/text_file.h"
#include "own_device.h"
#include "platform_skip.h"
#include "test_util.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::error_of;
using testing::ScratchDir;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
// Windows files carry attributes where POSIX ones carry permission bits.
DWORD attributes_of(const std::string& path) {
  return GetFileAttributesW(fs::path(path).wstring().c_str());
}
#else
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}
#endif

struct ReplaceTest : ::testing::Test {
  ScratchDir dir;
  OpenFiles files;
  ~ReplaceTest() override {
    try {
      close_all(files);
    } catch (const RunError&) {
    }
  }
  FileHandle open(const std::string& name) {
    const FileHandle h = free_handle(files);
    open_replacing(files, dir.path(name), h);
    return h;
  }
  // Writes one line to `name` as to a file written anew, and commits it.
  void write_through(const std::string& name) {
    const FileHandle h = open(name);
    write_line(files, h, "gone");
    commit_file(files, h);
  }
};

TEST_F(ReplaceTest, CommittedFileTakesTheOldOnesPlace) {
  dir.write("index", "old\r\n");
#ifdef _WIN32
  SetFileAttributesW(fs::path(dir.path("index")).wstring().c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
  ::chmod(dir.path("index").c_str(), 0640);
#endif
  const FileHandle h = open("index");
  write_line(files, h, "new");
  EXPECT_EQ(dir.read("index"), "old\r\n") << "the old file stays until the commit";
  EXPECT_EQ(names_in(dir.root).size(), 2u) << "the new one is written beside it";
  commit_file(files, h);
  EXPECT_FALSE(is_open(files, h));
  EXPECT_EQ(dir.read("index"), "new\r\n");
  EXPECT_EQ(names_in(dir.root), std::vector<std::string>{"index"});
#ifdef _WIN32
  EXPECT_NE(attributes_of(dir.path("index")) & FILE_ATTRIBUTE_HIDDEN, 0u)
      << "a replaced file keeps its attributes";
#else
  EXPECT_EQ(mode_of(dir.path("index")), 0640u) << "a replaced file keeps its permissions";
#endif
}

// Windows has no umask: a new file there has no permission bits of its own.
#ifndef _WIN32
// A check that reads the index while a make run puts a new one in its place reads the one
// it opened to its end, whole: the old file stays for it until it is closed. The next open
// finds the new one.
TEST_F(ReplaceTest, AReaderKeepsTheFileItOpened) {
  std::vector<std::string> old_lines;
  for (int i = 0; i < 20000; ++i)
    old_lines.push_back("OLD" + std::to_string(i) + ".ZIP");
  dir.write("index", testing::crlf(old_lines));
  const FileHandle reader = free_handle(files);
  open_file(files, dir.path("index"), reader, OpenMode::reading);
  std::vector<std::string> read = {read_line(files, reader)};
  OpenFiles make_run;  // another run, with files of its own
  open_replacing(make_run, dir.path("index"), 1);
  write_line(make_run, 1, "NEW.ZIP");
  commit_file(make_run, 1);
  for_each_line(files, reader, [&](const std::string& line) { read.push_back(line); });
  close_file(files, reader);
  EXPECT_EQ(read, old_lines);
  EXPECT_EQ(dir.read("index"), "NEW.ZIP\r\n");
}

TEST_F(ReplaceTest, NewFileHasTheModeOfANewlyCreatedOne) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const FileHandle h = open("index");
  write_line(files, h, "x");
  commit_file(files, h);
  EXPECT_EQ(dir.read("index"), "x\r\n");
  EXPECT_EQ(mode_of(dir.path("index")), 0666u & ~mask);
}
#endif

TEST_F(ReplaceTest, UncommittedFileLeavesTheOldOneAsItWas) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "an old file" : "no old file");
    fs::remove(dir.path("index"));
    if (existed) dir.write("index", "old\r\n");
    const FileHandle h = open("index");
    write_text(files, h, std::string(200000, 'x'));  // some of it reaches the disk
    close_all(files);                                // as a failure or an interrupt does
    EXPECT_EQ(dir.exists("index"), existed);
    if (existed) {
      EXPECT_EQ(dir.read("index"), "old\r\n");
    }
    EXPECT_EQ(names_in(dir.root).size(), existed ? 1u : 0u) << "nothing left beside it";
  }
}

// Symbolic links need a privilege on Windows (and wine makes none), and Windows has no FIFO
// in the file system: its named pipes live under \\.\pipe\, apart from a board's files.
#ifndef _WIN32
TEST_F(ReplaceTest, WhatIsNoPlainFileIsWrittenInPlace) {
  // A symbolic link stays a link, and the file it points to gets the text.
  dir.write("target", "old\r\n");
  fs::create_symlink(dir.path("target"), dir.path("link"));
  write_through("link");
  EXPECT_TRUE(fs::is_symlink(dir.path("link")));
  EXPECT_EQ(dir.read("target"), "gone\r\n");
  // A FIFO stays a FIFO, and its reader gets the text.
  ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
  const int reader = ::open(dir.path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  write_through("fifo");
  char got[16] = {};
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "gone\r\n");
  EXPECT_TRUE(fs::is_fifo(dir.path("fifo")));
  EXPECT_EQ(names_in(dir.root), (std::vector<std::string>{"fifo", "link", "target"}));
}
#endif

TEST_F(ReplaceTest, DeviceIsWrittenInPlace) {
#ifdef _WIN32
  // NUL is the null device in every folder, the scratch folder's too.
  const std::string device = "NUL";
  const std::vector<std::string> names;
#else
  const std::string device = "null";
  const std::vector<std::string> names = {device};
  if (const std::string why =
          testing::make_device_node(dir.path(device), testing::SystemDevice::null);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
#endif
  write_through(device);
#ifndef _WIN32
  EXPECT_TRUE(fs::is_character_file(dir.path(device)));
#endif
  EXPECT_EQ(names_in(dir.root), names) << "nothing is made beside it";
}

TEST_F(ReplaceTest, FailuresAreThoseOfTheFileItself) {
  // The same file open already (the activity log named as the index too): refused, and
  // the open file is not replaced.
  dir.write("log", "section\r\n");
  const FileHandle log = free_handle(files);
  open_file(files, dir.path("log"), log, OpenMode::appending);
  EXPECT_EQ(error_of([&] { open("log"); }), kFileAlreadyOpen);
  close_file(files, log);
  EXPECT_EQ(dir.read("log"), "section\r\n");
  EXPECT_EQ(error_of([&] { open("none/index"); }), kPathNotFound);
  dir.make_dir("folder");
  EXPECT_EQ(error_of([&] { open("folder"); }), kPathFileAccessError);
  EXPECT_EQ(names_in(dir.root), (std::vector<std::string>{"folder", "log"}));
}

#ifdef _WIN32
// The read-only attribute, where it stops writing: under wine as root it does not. A
// folder's read-only attribute never stops new files on Windows.
bool make_read_only(const std::string& path) {
  const std::wstring wide = fs::path(path).wstring();
  if (fs::is_directory(path) || !SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  CloseHandle(h);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  return false;
}

void make_writable(const std::string& path) {
  SetFileAttributesW(fs::path(path).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}
#else
// Permission bits stop nothing for root; an immutable file or folder stops root too.
bool make_read_only(const std::string& path) {
  if (::geteuid() != 0) return ::chmod(path.c_str(), fs::is_directory(path) ? 0555 : 0444) == 0;
  return std::system(("chattr +i " + path + " 2>/dev/null").c_str()) == 0;
}

void make_writable(const std::string& path) {
  if (::geteuid() == 0) std::system(("chattr -i " + path + " 2>/dev/null").c_str());
  ::chmod(path.c_str(), 0755);
}
#endif

TEST_F(ReplaceTest, ReadOnlyFileAndFolderThatTakesNoNewFile) {
  dir.write("index", "old\r\n");
  if (!make_read_only(dir.path("index"))) GTEST_SKIP() << "no read-only file can be made here";
  EXPECT_EQ(error_of([&] { open("index"); }), kPathFileAccessError);
  make_writable(dir.path("index"));
  EXPECT_EQ(dir.read("index"), "old\r\n");
  // The file may be written but its folder takes no new file: written in place.
  dir.write("ro/index", "old\r\n");
  SKIP_ON_WINDOWS("a folder that takes no new file needs its permissions changed on Windows");
  ASSERT_TRUE(make_read_only(dir.path("ro")));
  const FileHandle h = open("ro/index");
  write_line(files, h, "new");
  commit_file(files, h);
  make_writable(dir.path("ro"));
  EXPECT_EQ(dir.read("ro/index"), "new\r\n");
  EXPECT_EQ(names_in(dir.path("ro")), std::vector<std::string>{"index"});
}

TEST(MapDrive, MappedLettersGoBelowTheirFolder) {
  DriveMap drives;
  drives['C' - 'A'] = "/SRV/DOSBOX/C";
  drives['D' - 'A'] = "dosd/";
  const struct {
    const char* name;
    const char* mapped;
  } cases[] = {
      {"C:\\BBS\\FILES\\Files.bbs", "/SRV/DOSBOX/C\\BBS\\FILES\\Files.bbs"},
      {"C:BBS\\FILES\\Files.bbs", "/SRV/DOSBOX/C\\BBS\\FILES\\Files.bbs"},
      {"c:\\bbs\\x.log", "/SRV/DOSBOX/C\\bbs\\x.log"},
      {"C:", "/SRV/DOSBOX/C"},
      {"D:BBS\\X", "dosd/BBS\\X"},
      {"D:\\BBS\\X", "dosd/\\BBS\\X"},
      {"E:\\BBS\\X", "E:\\BBS\\X"},  // unmapped: as it is, a missing folder on Linux
      {"CC:\\X", "CC:\\X"},
      {"1:\\X", "1:\\X"},
      {"BBS\\C:", "BBS\\C:"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(map_drive(drives, c.name), c.mapped) << c.name;
}

TEST(MapDrive, FilesAreFoundAndCreatedBelowTheFolder) {
  ScratchDir dir;
  dir.write("dosc/bbs/games/files.bbs", "DOOM.ZIP x\r\n");
  OpenFiles files;
  files.drives['C' - 'A'] = dir.path("DOSC");  // upper-cased as the configuration makes it
  EXPECT_TRUE(file_exists(files, "C:\\BBS\\GAMES\\Files.bbs"));
  EXPECT_FALSE(file_exists(files, "D:\\BBS\\GAMES\\Files.bbs"));
  const FileHandle h = free_handle(files);
  open_file(files, "C:BBS\\ACT.LOG", h, OpenMode::appending);
  write_line(files, h, "line");
  close_file(files, h);
  EXPECT_EQ(dir.read("dosc/bbs/ACT.LOG"), "line\r\n");
}

}  // namespace
}  // namespace tarnwick
