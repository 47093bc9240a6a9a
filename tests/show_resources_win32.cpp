// Test helper for the Windows build: prints what Explorer and the loader read
// from a program's resources, its version and its manifest.
//   show_resources PROGRAM
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies a program's version block into memory and prints its numbers and three named strings,
// then maps the file as data and writes its manifest resource out unchanged. Each step returns
// false as soon as something is missing, which main turns into exit status 1; a wrong argument
// count gives 2.
bool printVersion(const wchar_t* program) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(program, &ignored);
  if (size == 0) return false;
  std::vector<char> info(size);
  if (!GetFileVersionInfoW(program, 0, size, info.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) return false;
  // Each 32-bit half packs two numbers, the high word first: 0x00010002 and 0x00030004 print as
  // 1.2.3.4.
  std::printf("file version %lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
              LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
              LOWORD(fixed->dwFileVersionLS));
  for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileDescription"}) {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    wchar_t* value = nullptr;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
      return false;
    }
    std::printf("%ls: %ls\n", name, value);
  }
  return true;
}

bool printManifest(const wchar_t* program) {
  HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return false;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  if (loaded != nullptr) {
    // The bytes lie in the mapped module, so they are written before FreeLibrary; afterwards the
    // handle is only compared with null.
    std::fwrite(LockResource(loaded), 1, SizeofResource(module, found), stdout);
  }
  FreeLibrary(module);
  return loaded != nullptr;
}

}  // namespace

int main() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 2) return 2;
  bool shown = printVersion(arguments[1]) && printManifest(arguments[1]);
  LocalFree(arguments);
  return shown ? 0 : 1;
}
