// Test helper for the Windows build: holds a file open for writing, as the
// mail system does while it delivers, so a check can run meanwhile.
//   hold_open FILE SECONDS TEXT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, argv[3], static_cast<DWORD>(std::strlen(argv[3])), &written, nullptr);
  FlushFileBuffers(file);
  std::puts("holding");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
  CloseHandle(file);
  return 0;
}
