#include "deadline/local_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

// Whether paths can be resolved from the caches alone here: not under
// valgrind, which does not know openat2, nor before Linux 5.6.
bool cachesCanBeAsked() {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED;
  long fd = syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
  if (fd < 0) return false;
  close(static_cast<int>(fd));
  return true;
}

struct PlaceCase {
  const char* what;
  std::vector<std::string> parts;  // beneath the test's folder; "" is the folder itself
  bool onDisks;
};

// The test's folder is on this machine's disk or in its memory, as every
// build folder and temporary folder is. A name the caches know nothing of
// is asked of the disk of the folder it is in; one known to be absent says
// nothing against the rest.
const PlaceCase PLACE_CASES[] = {
    {"the folder", {""}, true},
    {"a file in it", {"file"}, true},
    {"the folder and a subfolder", {"", "sub"}, true},
    {"a link to a subfolder", {"link"}, true},
    {"a name known to be absent beside the folder", {"", "absent"}, true},
    {"only names known to be absent", {"absent"}, false},
    {"a name beneath a file", {"", "file/below"}, true},
    // The folder's own disk is asked for a name never looked up; for what is
    // beneath a folder the caches do not hold, nobody is.
    {"a name never looked up", {"", "never-looked-up"}, true},
    {"beneath a folder never looked up", {"", "never/looked-up"}, false},
    {"no path", {}, false},
};

TEST(LocalDisk, EveryPathThatExistsIsAskedOfTheCachesAlone) {
  if (!cachesCanBeAsked()) GTEST_SKIP() << "the kernel's caches cannot be asked alone here";
  for (const PlaceCase& c : PLACE_CASES) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    folder.write("file", "text");
    std::filesystem::create_directory_symlink(folder.path() / "sub", folder.path() / "link");
    // A lookup that fails leaves the name known to be absent.
    struct stat status {};
    ASSERT_NE(stat((folder.path() / "absent").c_str(), &status), 0);
    std::vector<std::string> paths;
    for (const std::string& part : c.parts) {
      paths.push_back(part.empty() ? folder.str() : (folder.path() / part).string());
    }
    EXPECT_EQ(onLocalDisks(paths), c.onDisks);
  }
}

// A file system in memory has no block device: only its mount's type, as
// the kernel names it, says that it answers.
TEST(LocalDisk, AFolderInMemoryIsOnThisMachine) {
  if (!cachesCanBeAsked()) GTEST_SKIP() << "the kernel's caches cannot be asked alone here";
  struct statfs memory {};
  if (statfs("/dev/shm", &memory) != 0 || memory.f_type != TMPFS_MAGIC) {
    GTEST_SKIP() << "no tmpfs at /dev/shm";
  }
  std::string pattern = "/dev/shm/tarnic-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string paths[] = {pattern};
  EXPECT_TRUE(onLocalDisks(paths));
  rmdir(pattern.c_str());
}

}  // namespace
