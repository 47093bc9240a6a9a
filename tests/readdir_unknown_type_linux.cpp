// Preloaded into the program by a test: every directory entry reports an
// unknown type, as some network and older file systems do, so the program
// must look at each name itself. The first entry also writes to the file that
// TARNIC_READDIR_SEEN names, which tells the test that the preload took hold.
// That file is opened when the library loads: once the program has confined
// itself it can no longer create one. A helper process that reads the folder
// closes what it inherited, that file too: it opens the file again, before
// its first listing, which comes before it confines itself.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

int gSeen = -1;

__attribute__((constructor)) void openSeen() {
  const char* path = std::getenv("TARNIC_READDIR_SEEN");
  if (path != nullptr) gSeen = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

void markSeen() {
  static bool marked = false;
  if (marked) return;
  marked = true;
  if (gSeen >= 0 && write(gSeen, "seen", 4) == 4) return;
  const char* path = std::getenv("TARNIC_READDIR_SEEN");
  if (path == nullptr) return;
  int again = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (again >= 0 && write(again, "seen", 4) != 4) return;
}

template <typename Entry>
Entry* withUnknownType(Entry* entry) {
  if (entry == nullptr) return entry;
  entry->d_type = DT_UNKNOWN;
  markSeen();
  return entry;
}

template <typename Function>
Function* next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  static auto* real = next<dirent*(DIR*)>("readdir");
  return withUnknownType(real(dir));
}

extern "C" dirent64* readdir64(DIR* dir) {
  static auto* real = next<dirent64*(DIR*)>("readdir64");
  return withUnknownType(real(dir));
}
