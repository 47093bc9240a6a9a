// The folder search on Windows: the kind of folder is told once, from its
// subfolders; a ".CNM" folder is searched with FindFirstFileW on
// "mailPath\*.CNM", passing over directories and hidden or system files
// (read-only and archived ones count). Paths are in the extended-length
// form, so a deep folder is found.
#include <windows.h>

#include "mailfolder/long_path.h"
#include "mailfolder/mail_folder.h"
#include "mailfolder/mail_store.h"
#include "mailfolder/maildir_win32.h"
#include "mailfolder/mbox_file_win32.h"
#include "mailfolder/message_file_win32.h"
#include "wintext/windows_text.h"

namespace {

constexpr DWORD NOT_COUNTED =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

class WindowsMailFolder : public MailFolder {
 public:
  WindowsMailFolder(HANDLE search, const WIN32_FIND_DATAW& first, std::wstring folder)
      : search_(search), found_(first), folder_(std::move(folder)) {}
  WindowsMailFolder(const WindowsMailFolder&) = delete;
  WindowsMailFolder& operator=(const WindowsMailFolder&) = delete;
  ~WindowsMailFolder() override { FindClose(search_); }

  bool nextMessage(std::string& name) override {
    while (true) {
      if (!holdingFirst_ && !FindNextFileW(search_, &found_)) return false;
      holdingFirst_ = false;
      if ((found_.dwFileAttributes & NOT_COUNTED) != 0) continue;
      // The pattern also matches by short (8.3) names: "report.cnmx" has one
      // ending in ".CNM". Only the long name counts.
      name = toUtf8(found_.cFileName);
      if (hasNewMailEnding(name)) return true;
    }
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    return openWindowsMessage(pathInFolder(folder_, toWide(name)));
  }

 private:
  HANDLE search_;
  WIN32_FIND_DATAW found_;
  std::wstring folder_;
  bool holdingFirst_ = true;
};

}  // namespace

// MH folders are not looked for: nmh is a Unix suite.
std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath, const std::string&) {
  std::wstring folder = extendedLengthPath(toWide(mailPath));
  if (std::unique_ptr<MailFolder> maildir = openWindowsMaildir(folder, mailPath)) return maildir;
  std::wstring pattern = pathInFolder(folder, L"*.CNM");
  WIN32_FIND_DATAW first{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &first);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsMailFolder>(search, first, std::move(folder));
}

MailStore openMailStore(const std::string& mailPath, const std::string& mhProfile) {
  std::wstring path = extendedLengthPath(toWide(mailPath));
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return openMailFolder(mailPath, mhProfile);
  return openWindowsMbox(path);
}
