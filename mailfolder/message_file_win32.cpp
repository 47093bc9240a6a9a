/*
 * Opens a message by path and reads it in blocks through a handle that the returned object owns
 * and closes. Each read first asks the ReadLimit how much it may take and then reports what it
 * got, so the file's size is asked for once at most, ahead of the second read.
 */
#include "mailfolder/message_file_win32.h"

#include <windows.h>

#include <cstdint>

#include "mailfolder/read_limit.h"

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
      // A size that cannot be had counts as 0, which leaves the least ReadLimit allows: one block
      // in all.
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

}  // namespace

std::unique_ptr<MessageFile> openWindowsMessage(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // No object owns the handle yet, so it is closed here by hand.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<WindowsMessageFile>(file);
}
