// On POSIX a leading "/" also starts an absolute path.
#include "app/options.h"

const SlashOptions NATIVE_SLASH_OPTIONS = SlashOptions::shortOnly;
