// What a Maildir's file names say, on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The subfolders a Maildir holds; its new mail is in the first two.
constexpr std::string_view MAILDIR_NEW = "new";
constexpr std::string_view MAILDIR_CUR = "cur";
constexpr std::string_view MAILDIR_TMP = "tmp";

// Whether a file of "cur" has been read: its info part, after `separator`
// and "2,", carries the S (seen) or the T (trashed) flag. A name without an
// info part is unread: a server moved it there before anyone looked.
bool isFlaggedRead(std::string_view name, char separator);

// Whether the path's last part is "new", trailing separators aside: such a
// folder may be the new mail of the Maildir above it.
bool namesNewSubfolder(std::string_view path, std::string_view separators);

// The paths through which a folder at `mailPath` is read, were it a Maildir:
// the folder itself, its new/ and cur/, and, where it names new/, the cur/
// beside it. `separator` joins them.
std::vector<std::string> maildirPaths(const std::string& mailPath, char separator);
