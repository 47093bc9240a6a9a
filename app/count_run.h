// The count for shell prompts and status bars: the number of new messages
// and a newline, nothing else. The mail is read as the check reads it, but
// only as far as the count needs: a folder of ".CNM" files or a Maildir is
// listed and no message opened; nothing is decoded and no terminal touched.
#pragma once

#include "app/mail_reading.h"
#include "app/options.h"

// Writes the number of new messages the mail at `arguments.mailPath` holds
// to `context.report`; mail that cannot be read holds none. Nothing is
// written unless all of it was read.
RunResult runCount(const CheckArguments& arguments, RunContext& context);
