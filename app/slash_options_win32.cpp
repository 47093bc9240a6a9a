// On Windows "/" is the native switch character: every argument starting
// with it is an option.
#include "app/options.h"

const SlashOptions NATIVE_SLASH_OPTIONS = SlashOptions::anyLength;
