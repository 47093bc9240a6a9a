// One check of the new-mail folder, from the opening lines to the summary.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/options.h"
#include "console/console_stream.h"
#include "console/keyboard.h"
#include "headers/message_headers.h"
#include "mailfolder/mail_folder.h"
#include "readahead/read_ahead.h"

// What the check takes from its caller, so that it runs the same against the
// real terminal and folder or against scripted ones.
struct CheckContext {
  ConsoleStream& report;
  KeySource& keys;
  std::function<std::tm()> localTime;
  std::function<std::unique_ptr<MailFolder>(const std::string&)> openFolder;
  // Called once, right before the first message is read, with the open
  // folder's descriptor (or -1), to give up what the rest of the check never
  // needs: from then on it only reads. A folder without messages never calls
  // it. May be empty.
  std::function<void(int folderDescriptor)> confine = nullptr;
  // How the folder's messages are read ahead of the report.
  ReadAheadPlan readAhead = {};
};

// Runs the whole check; returns exit status 0.
int runCheck(const CheckOptions& options, const CheckArguments& arguments, CheckContext& context);

// Writes entry `number` from `summary` as the options select; returns the
// number of report lines it counts.
int printEntry(unsigned long number, const MessageSummary& summary, const CheckOptions& options,
               ConsoleStream& report);
