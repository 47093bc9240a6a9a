/*
 * Reads an mbox through a handle that openWindowsMbox checks and then gives to a WindowsMboxFile,
 * which closes it when destroyed; the size is fixed at opening.
 */
#include "mailfolder/mbox_file_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {

class WindowsMboxFile : public MboxFile {
 public:
  WindowsMboxFile(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
  WindowsMboxFile(const WindowsMboxFile&) = delete;
  WindowsMboxFile& operator=(const WindowsMboxFile&) = delete;
  ~WindowsMboxFile() override { CloseHandle(file_); }

  std::uint64_t size() const override { return size_; }

  long readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    OVERLAPPED at{};
    // Each read carries its own offset, split into two halves: 4294967301 becomes Offset 5 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // Capped at 1 GiB so that the count fits both a DWORD and the 32-bit long of Windows; a larger
    // request comes back short.
    auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(file_, buffer, wanted, &got, &at)) {
      // A read whose given offset is at or past the end fails with this error instead of
      // succeeding with 0 bytes.
      return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<long>(got);
  }

 private:
  HANDLE file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<MboxFile> openWindowsMbox(const std::wstring& path) {
  HANDLE file = CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER bytes{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &bytes)) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<WindowsMboxFile>(
      file, bytes.QuadPart > 0 ? static_cast<std::uint64_t>(bytes.QuadPart) : 0);
}
