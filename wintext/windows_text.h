// Conversions between the program's UTF-8 texts and Windows' wide strings.
#pragma once

#include <string>
#include <string_view>

std::string toUtf8(std::wstring_view wide);
std::wstring toWide(std::string_view utf8);
