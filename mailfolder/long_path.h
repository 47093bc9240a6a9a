// Paths for the file system calls on Windows, in the extended-length form
// ("\\?\C:\mail" or "\\?\UNC\server\share\mail") that has no 260-character
// limit. That form is taken literally, so the path is made full first: the
// current folder (or the drive's) put in front of a relative one, "/" turned
// into "\", "." and ".." resolved; trailing separators are dropped.
#pragma once

#include <string>
#include <string_view>

// `path` in the extended-length form; one that is already in it, a device
// ("\\.\...") or one that cannot be made full is returned as it is.
std::wstring extendedLengthPath(const std::wstring& path);

// The path of `name` in `folder`, with one separator between them.
std::wstring pathInFolder(const std::wstring& folder, std::wstring_view name);
