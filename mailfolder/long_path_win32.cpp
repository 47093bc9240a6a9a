/*
 * Windows first makes the path full, then the way the full path begins decides the prefix. If no
 * full path can be had, the caller's own path comes back.
 */
#include <windows.h>

#include "mailfolder/long_path.h"

namespace {

constexpr std::wstring_view EXTENDED = L"\\\\?\\";
constexpr std::wstring_view EXTENDED_UNC = L"\\\\?\\UNC\\";
constexpr std::wstring_view DEVICE = L"\\\\.\\";
constexpr std::wstring_view UNC = L"\\\\";

// The first call counts the ending NUL, the second does not: "C:\mail" gives 8, then 7. A length
// of `size` or more means the path outgrew the buffer between the calls.
std::wstring fullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

bool isDriveRoot(const std::wstring& path) {
  return path.size() == 3 && path[1] == L':' && path[2] == L'\\';
}

}  // namespace

std::wstring extendedLengthPath(const std::wstring& path) {
  if (path.empty() || path.starts_with(EXTENDED)) return path;
  std::wstring full = fullPath(path);
  // Devices must be sorted out before the UNC test, since "\\.\" starts with "\\" too.
  if (full.empty() || full.starts_with(DEVICE) || full.starts_with(EXTENDED)) return path;
  while (full.size() > 1 && full.back() == L'\\' && !isDriveRoot(full)) full.pop_back();
  if (full.starts_with(UNC)) return std::wstring(EXTENDED_UNC) + full.substr(UNC.size());
  if (full.size() >= 2 && full[1] == L':') return std::wstring(EXTENDED) + full;
  return path;
}

std::wstring pathInFolder(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = folder;
  if (!path.ends_with(L'\\')) path += L'\\';
  path += name;
  return path;
}
