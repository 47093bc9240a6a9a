// Standard output and standard error on Windows. A console is given wide
// characters (console/console_text.h), so UTF-8 names and subjects show as
// the characters they are whatever the console's code page; a file or pipe
// gets the C runtime's text mode, which writes each newline as CR LF.
#include <windows.h>

#include <io.h>
#include <algorithm>
#include <cerrno>

#include "console/console_text.h"
#include "console/descriptor_output.h"

namespace {

HANDLE consoleBehind(int fd) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// Standard output and standard error stay where they are for the whole run.
HANDLE consoleOf(int fd) {
  static const HANDLE output = consoleBehind(STANDARD_OUTPUT);
  static const HANDLE errors = consoleBehind(STANDARD_ERROR);
  if (fd == STANDARD_OUTPUT) return output;
  if (fd == STANDARD_ERROR) return errors;
  return nullptr;
}

int errnoOf(DWORD windowsError) {
  return windowsError == ERROR_NO_DATA || windowsError == ERROR_BROKEN_PIPE ? EPIPE : EIO;
}

// Writes all of `bytes` to the console, in pieces it takes at once and never
// between the halves of a surrogate pair.
long writeToConsole(HANDLE console, const char* bytes, std::size_t size, int& error) {
  constexpr std::size_t LARGEST_PIECE = 8192;
  std::wstring text = consoleText({bytes, size}, GetConsoleOutputCP());
  std::wstring_view left = text;
  while (!left.empty()) {
    std::size_t piece = std::min(left.size(), LARGEST_PIECE);
    if (piece < left.size() && left[piece - 1] >= 0xD800 && left[piece - 1] <= 0xDBFF) --piece;
    DWORD written = 0;
    if (!WriteConsoleW(console, left.data(), static_cast<DWORD>(piece), &written, nullptr) ||
        written == 0) {
      error = errnoOf(GetLastError());
      return -1;
    }
    left.remove_prefix(std::min<std::size_t>(written, left.size()));
  }
  return static_cast<long>(size);
}

}  // namespace

long writeSome(int fd, const char* bytes, std::size_t size, int& error) {
  if (HANDLE console = consoleOf(fd)) return writeToConsole(console, bytes, size, error);
  constexpr std::size_t LARGEST_WRITE = 1u << 30;
  int n = _write(fd, bytes, static_cast<unsigned int>(std::min(size, LARGEST_WRITE)));
  if (n < 0) error = errno;
  return n;
}

// The C runtime's descriptors block; there is nothing to wait on.
bool waitUntilWritable(int) {
  return false;
}
