// The command line's arguments as the program handles them: 8-bit texts, in
// UTF-8 where the platform hands them over in another form.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> commandLineArguments(int argc, char** argv);
