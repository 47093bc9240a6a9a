// A Maildir on Windows: FindFirstFileW on "new\*", then on "cur\*", passing
// over directories, hidden and system files and names that start with ".".
// Names are handed out relative to the Maildir ("new\<name>"). Windows names
// cannot hold ":", so tools there write the info part after "!" instead:
// both count.
#include <windows.h>

#include "mailfolder/long_path.h"
#include "mailfolder/maildir.h"
#include "mailfolder/maildir_win32.h"
#include "mailfolder/message_file_win32.h"
#include "wintext/windows_text.h"

namespace {

constexpr DWORD NOT_COUNTED =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool isFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring wide(std::string_view name) {
  return std::wstring(name.begin(), name.end());
}

class WindowsMaildir : public MailFolder {
 public:
  explicit WindowsMaildir(std::wstring root) : root_(std::move(root)) {}
  WindowsMaildir(const WindowsMaildir&) = delete;
  WindowsMaildir& operator=(const WindowsMaildir&) = delete;
  ~WindowsMaildir() override { endSearch(); }

  bool nextMessage(std::string& name) override {
    while (subfolder_ < 2) {
      if (found(name)) return true;
      endSearch();
      ++subfolder_;
    }
    return false;
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    return openWindowsMessage(pathInFolder(root_, toWide(name)));
  }

  MessageFormat format() const override { return MessageFormat::internet; }

 private:
  // The next file of the subfolder being searched, its search started on the
  // first call; false at its end.
  bool found(std::string& name) {
    std::string_view sub = subfolder_ == 0 ? MAILDIR_NEW : MAILDIR_CUR;
    while (true) {
      if (search_ == INVALID_HANDLE_VALUE) {
        if (started_) return false;
        started_ = true;
        std::wstring pattern = pathInFolder(pathInFolder(root_, wide(sub)), L"*");
        search_ = FindFirstFileW(pattern.c_str(), &found_);
        if (search_ == INVALID_HANDLE_VALUE) return false;
      } else if (!FindNextFileW(search_, &found_)) {
        return false;
      }
      if ((found_.dwFileAttributes & NOT_COUNTED) != 0 || found_.cFileName[0] == L'.') continue;
      std::string file = toUtf8(found_.cFileName);
      if (subfolder_ == 1 && (isFlaggedRead(file, ':') || isFlaggedRead(file, '!'))) continue;
      name.assign(sub).append("\\").append(file);
      return true;
    }
  }

  void endSearch() {
    if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
    search_ = INVALID_HANDLE_VALUE;
    started_ = false;
  }

  std::wstring root_;
  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found_{};
  int subfolder_ = 0;  // 0: new, 1: cur, 2: done
  bool started_ = false;
};

bool holdsCurAndTmp(const std::wstring& root) {
  return isFolder(pathInFolder(root, wide(MAILDIR_CUR))) &&
         isFolder(pathInFolder(root, wide(MAILDIR_TMP)));
}

}  // namespace

std::unique_ptr<MailFolder> openWindowsMaildir(const std::wstring& folder,
                                               const std::string& mailPath) {
  if (isFolder(pathInFolder(folder, wide(MAILDIR_NEW)))) {
    if (holdsCurAndTmp(folder)) return std::make_unique<WindowsMaildir>(folder);
    return nullptr;
  }
  // People point at the new mail itself: "C:\Mail\new". The extended-length
  // path has no trailing separator.
  if (!namesNewSubfolder(mailPath, "\\/")) return nullptr;
  std::size_t last = folder.find_last_of(L'\\');
  if (last == std::wstring::npos) return nullptr;
  std::wstring parent = folder.substr(0, last);
  if (!holdsCurAndTmp(parent)) return nullptr;
  return std::make_unique<WindowsMaildir>(std::move(parent));
}
