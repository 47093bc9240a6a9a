#include "helper/folder_helper.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "console/descriptor_output.h"
#include "helper/handover.h"
#include "threads/held_folder.h"

namespace {

// False once the other end has gone: nobody is left to read what follows.
bool handOver(int fd, const std::string& bytes) {
  int error = 0;
  return writeAll(fd, bytes, error);
}

// The folder's mark goes once its last call has returned, before the end is
// handed over: a run that starts while this process is still on its way out
// must not take it for one that is stuck.
void unmark(int mark) {
  if (mark >= 0) unmarkFolderRead(mark);
}

// Hands over the number of messages only, in the count record.
[[noreturn]] void serveCount(MessageSource& messages, int output, int mark) {
  std::uint64_t count = messages.countRest();
  std::string bytes;
  unmark(mark);
  appendCountRecord(bytes, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX)));
  _exit(handOver(output, bytes) ? 0 : 1);
}

}  // namespace

void serveFolder(const HelperReading& reading, int mark, CallBoard& board, int output) {
  CallRecord record;
  record.showOn(&board);
  CallRecord::Use use(record);

  const int keep[] = {output, mark};
  auto listed = [output](std::uint32_t names) {
    std::string bytes;
    appendListedRecord(bytes, names);
    if (!handOver(output, bytes)) _exit(1);
  };
  std::unique_ptr<MessageSource> messages = reading.openSource(HelperSide{&board, keep, listed});
  if (reading.countOnly) serveCount(*messages, output, mark);
  std::string bytes;
  std::uint32_t count = 0;
  MessageSummary summary;
  while (messages->next(summary)) {
    bytes.clear();
    appendSummaryRecord(bytes, count++, summary);
    if (!handOver(output, bytes)) _exit(1);
  }
  bytes.clear();
  unmark(mark);
  appendEndRecord(bytes, count);
  // The mail and the readers are left as they are: the process ends here.
  _exit(handOver(output, bytes) ? 0 : 1);
}
