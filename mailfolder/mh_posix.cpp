// An MH folder on POSIX: the profile and ".mh_sequences" are read when the
// folder is opened, before any confinement; the listing then hands out the
// unseen messages' numbers in ascending order, each that names a regular
// file, and opens them relative to the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "deadline/call_record.h"
#include "mailfolder/message_file_posix.h"
#include "mailfolder/mh.h"
#include "mailfolder/mh_posix.h"
#include "threads/owned_descriptor.h"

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

class PosixMhFolder : public MailFolder {
 public:
  PosixMhFolder(int folder, std::vector<std::uint32_t> unseen)
      : folder_(folder), unseen_(std::move(unseen)) {}
  PosixMhFolder(const PosixMhFolder&) = delete;
  PosixMhFolder& operator=(const PosixMhFolder&) = delete;
  ~PosixMhFolder() override { closeSearch(); }

  bool nextMessage(std::string& name) override {
    while (!closed_ && next_ < unseen_.size()) {
      std::string number = std::to_string(unseen_[next_++]);
      // A number that names no file (removed, never there) is passed over.
      struct stat status {};
      if (fstatat(folder_, number.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(status.st_mode)) {
        CallRecord::beforeReachingElsewhere();
        if (fstatat(folder_, number.c_str(), &status, 0) != 0) continue;
      }
      if (!S_ISREG(status.st_mode)) continue;
      name = std::move(number);
      return true;
    }
    return false;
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
      folder, messagesInSequences(sequences, unseenSequenceNames(profile)));
}
