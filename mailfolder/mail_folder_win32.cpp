// The folder search on Windows: FindFirstFileW on "mailPath\*.CNM", passing
// over directories and hidden or system files (read-only and archived ones
// count). Paths are in the extended-length form, so a deep folder is found.
// Messages are opened for reading with every kind of sharing, since the mail
// system may be writing one, and never wait on a lock.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "mailfolder/long_path.h"
#include "mailfolder/mail_folder.h"
#include "mailfolder/read_limit.h"
#include "wintext/windows_text.h"

namespace {

// Reads an opened message, as far as its ReadLimit lets it.
class WindowsMessageFile : public MessageFile {
 public:
  explicit WindowsMessageFile(HANDLE file) : file_(file) {}
  WindowsMessageFile(const WindowsMessageFile&) = delete;
  WindowsMessageFile& operator=(const WindowsMessageFile&) = delete;
  ~WindowsMessageFile() override { CloseHandle(file_); }

  long read(char* buffer, std::size_t size) override {
    if (limit_.wantsSize()) {
      LARGE_INTEGER bytes{};
      limit_.limitTo(GetFileSizeEx(file_, &bytes) && bytes.QuadPart > 0
                         ? static_cast<std::uint64_t>(bytes.QuadPart)
                         : 0);
    }
    size = limit_.beginRead(size);
    if (size == 0) return 0;
    DWORD got = 0;
    if (!ReadFile(file_, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    limit_.count(got);
    return static_cast<long>(got);
  }

 private:
  HANDLE file_;
  ReadLimit limit_;
};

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
    std::wstring path = pathInFolder(folder_, toWide(name));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(file) != FILE_TYPE_DISK) {
      CloseHandle(file);
      return nullptr;
    }
    return std::make_unique<WindowsMessageFile>(file);
  }

 private:
  HANDLE search_;
  WIN32_FIND_DATAW found_;
  std::wstring folder_;
  bool holdingFirst_ = true;
};

}  // namespace

std::unique_ptr<MailFolder> openMailFolder(const std::string& mailPath) {
  std::wstring folder = extendedLengthPath(toWide(mailPath));
  std::wstring pattern = pathInFolder(folder, L"*.CNM");
  WIN32_FIND_DATAW first{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &first);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsMailFolder>(search, first, std::move(folder));
}
