// The command line's arguments as the program handles them: 8-bit texts, in
// UTF-8 where the platform hands them over in another form.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> commandLineArguments(int argc, char** argv);

// Which arguments that start with "/" are options. Where "/" also starts an
// absolute path, only the short forms ("/", "/d") are.
enum class SlashOptions { shortOnly, anyLength };

// The rule of the platform the program was built for.
extern const SlashOptions NATIVE_SLASH_OPTIONS;
