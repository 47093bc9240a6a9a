// A Maildir on Windows: FindFirstFileW on "new\*", then on "cur\*", passing
// over directories, hidden and system files. Windows names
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
  // The failure value has every bit set, the directory bit included, so a missing path would pass
  // for a folder without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Widens char by char, which is right only for ASCII such as the MAILDIR_ constants; names from
// disk or the caller go through toWide.
std::wstring wide(std::string_view name) {
  return std::wstring(name.begin(), name.end());
}

// One search handle serves both subfolders, so a subfolder must be read to its end before the
// other is asked for: while a search is open, nextEntry goes on with it whatever subfolder it is
// given.
class WindowsMaildir : public Maildir {
 public:
  explicit WindowsMaildir(std::wstring root) : Maildir('\\', ":!"), root_(std::move(root)) {}
  WindowsMaildir(const WindowsMaildir&) = delete;
  WindowsMaildir& operator=(const WindowsMaildir&) = delete;
  ~WindowsMaildir() override { endSearch(); }

 private:
  bool nextEntry(MaildirSubfolder subfolder, std::string& file) override {
    // No search is open, at the start or after one has ended, so this call begins one. Asking
    // again after false therefore lists from the beginning.
    if (search_ == INVALID_HANDLE_VALUE) {
      // "*" also yields "." and ".."; both are directories, which lastEntryIsFile refuses.
      std::wstring pattern = pathInFolder(subfolderPath(subfolder), L"*");
      search_ = FindFirstFileW(pattern.c_str(), &found_);
      if (search_ == INVALID_HANDLE_VALUE) return false;
    } else if (!FindNextFileW(search_, &found_)) {
      endSearch();
      return false;
    }
    file = toUtf8(found_.cFileName);
    return true;
  }

  bool lastEntryIsFile(MaildirSubfolder) override {
    // Reads what the last nextEntry left in `found_`, so it must be asked before the next one
    // overwrites it.
    return (found_.dwFileAttributes & NOT_COUNTED) == 0;
  }

  std::unique_ptr<MessageFile> openEntry(MaildirSubfolder subfolder,
                                         const std::string& file) override {
    // Goes by path and leaves the search alone, so a message can be opened between two entries.
    return openWindowsMessage(pathInFolder(subfolderPath(subfolder), toWide(file)));
  }

  std::wstring subfolderPath(MaildirSubfolder subfolder) const {
    return pathInFolder(root_,
                        wide(subfolder == MaildirSubfolder::fresh ? MAILDIR_NEW : MAILDIR_CUR));
  }

  void endSearch() {
    if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
    // Lets the next nextEntry start afresh and keeps the destructor from closing the handle twice.
    search_ = INVALID_HANDLE_VALUE;
  }

  std::wstring root_;
  HANDLE search_ = INVALID_HANDLE_VALUE;  // the subfolder being searched
  WIN32_FIND_DATAW found_{};
};

// "new" is left to the caller, which has either found it or been pointed at it.
bool holdsCurAndTmp(const std::wstring& root) {
  return isFolder(pathInFolder(root, wide(MAILDIR_CUR))) &&
         isFolder(pathInFolder(root, wide(MAILDIR_TMP)));
}

}  // namespace

std::unique_ptr<MailFolder> openWindowsMaildir(const std::wstring& folder,
                                               const std::string& mailPath) {
  if (isFolder(pathInFolder(folder, wide(MAILDIR_NEW)))) {
    if (holdsCurAndTmp(folder)) return std::make_unique<WindowsMaildir>(folder);
    // A folder with its own "new" is judged by itself; its parent isn't tried.
    return nullptr;
  }
  // People point at the new mail itself: "C:\Mail\new". The extended-length
  // path has no trailing separator.
  if (!namesNewSubfolder(mailPath, "\\/")) return nullptr;
  std::size_t last = folder.find_last_of(L'\\');
  if (last == std::wstring::npos) return nullptr;
  // The parent is cut from the text because Windows doesn't resolve ".." in an extended-length
  // path: "C:\Mail\new" becomes "C:\Mail".
  std::wstring parent = folder.substr(0, last);
  if (!holdsCurAndTmp(parent)) return nullptr;
  return std::make_unique<WindowsMaildir>(std::move(parent));
}
