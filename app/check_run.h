// One check of the new-mail folder, from the opening lines to the summary.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/mail_folder.h"
#include "app/options.h"
#include "console/console_stream.h"
#include "console/keyboard.h"
#include "headers/message_headers.h"

// What the check takes from its caller, so that it runs the same against the
// real terminal and folder or against scripted ones.
struct CheckContext {
  ConsoleStream& report;
  KeySource& keys;
  std::function<std::tm()> localTime;
  std::function<std::unique_ptr<MailFolder>(const std::string&)> openFolder;
  // Called once the folder is open: from then on the check only reads.
  std::function<void()> confine = nullptr;
};

// Runs the whole check; returns exit status 0.
int runCheck(CheckOptions& options, const CheckArguments& arguments, CheckContext& context);

// Writes entry `number` from `summary` as the options select; returns the
// number of report lines it counts.
int printEntry(unsigned long number, const MessageSummary& summary, const CheckOptions& options,
               ConsoleStream& report);
