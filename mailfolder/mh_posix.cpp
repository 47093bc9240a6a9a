// An MH folder on POSIX: the profile and ".mh_sequences" are read when the
// folder is opened, before any confinement, and the folder's names with
// them (readdir(3) reads many names a call, where a look at each unseen
// number would cost a call each); the listing then hands out the unseen
// messages' numbers in ascending order, each that names a regular file, and
// opens them relative to the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <vector>

#include "descriptors/owned_descriptor.h"
#include "mailfolder/message_file_posix.h"
#include "mailfolder/mh.h"
#include "mailfolder/mh_posix.h"

namespace {

// Profiles and sequences are a few lines; more than this is not read.
constexpr std::size_t LONGEST_TEXT = 1 << 20;

// The text of the file `name` in `at` (AT_FDCWD: the path itself); false
// where it cannot be opened.
bool readText(int at, const char* name, std::string& text) {
  OwnedDescriptor file(openat(at, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  char block[8192];
  while (text.size() < LONGEST_TEXT) {
    ssize_t n = read(file.get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  if (text.size() > LONGEST_TEXT) text.resize(LONGEST_TEXT);
  return true;
}

// The message number a name is ("12", not "012" or "12.CNM"); 0 for none.
std::uint32_t numberNamed(std::string_view name) {
  if (name.empty() || name.front() == '0' || name.size() > 9) return 0;
  std::uint32_t number = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

// Of `unseen` (ascending), the numbers that name a regular file in the
// folder open as `folder`, in the same order.
std::vector<std::uint32_t> presentIn(int folder, const std::vector<std::uint32_t>& unseen) {
  std::vector<std::uint32_t> present;
  if (unseen.empty()) return present;
  int listing = dup(folder);  // the search owns its descriptor; the folder keeps its own
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) close(listing);
    return present;
  }
  while (const dirent* entry = readdir(dir)) {
    std::uint32_t number = numberNamed(entry->d_name);
    if (number == 0 || !std::binary_search(unseen.begin(), unseen.end(), number)) continue;
    if (isRegularFile(folder, *entry)) present.push_back(number);
  }
  closedir(dir);
  std::sort(present.begin(), present.end());
  return present;
}

class PosixMhFolder : public MailFolder {
 public:
  // `unseen`: the numbers to hand out, each a regular file when looked at.
  PosixMhFolder(int folder, std::vector<std::uint32_t> unseen)
      : folder_(folder), unseen_(std::move(unseen)) {}
  PosixMhFolder(const PosixMhFolder&) = delete;
  PosixMhFolder& operator=(const PosixMhFolder&) = delete;
  ~PosixMhFolder() override { closeSearch(); }

  bool nextMessage(std::string& name) override {
    if (closed_ || next_ == unseen_.size()) return false;
    name = std::to_string(unseen_[next_++]);
    return true;
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    return openMessageFile(folder_, name.c_str());
  }

  int descriptor() const override { return folder_; }
  MessageFormat format() const override { return MessageFormat::internet; }
  bool readMailText() const override { return true; }

  void closeSearch() override {
    if (!closed_) close(folder_);
    closed_ = true;
  }

 private:
  int folder_;  // for listing and opening, from any thread; readers with a
                // descriptor table of their own keep it once it is closed here
  bool closed_ = false;
  std::vector<std::uint32_t> unseen_;
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<MailFolder> openMhFolder(int folder, const std::string& mhProfile) {
  std::string sequences;
  if (!readText(folder, ".mh_sequences", sequences)) return nullptr;
  std::string profile;
  if (!mhProfile.empty()) (void)readText(AT_FDCWD, mhProfile.c_str(), profile);
  return std::make_unique<PosixMhFolder>(
      folder, presentIn(folder, messagesInSequences(sequences, unseenSequenceNames(profile))));
}
