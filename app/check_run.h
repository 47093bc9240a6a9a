// One check of the new mail, from the opening lines to the summary.
#pragma once

#include "app/mail_reading.h"
#include "app/options.h"

// Runs the whole check; `context.keys` and `context.localTime` must be set.
RunResult runCheck(const CheckOptions& options, const CheckArguments& arguments,
                   RunContext& context);
