// The helper's mark, seen from outside while the helper is on its way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "headers/read_headers.h"
#include "helper/folder_helper.h"
#include "helper/handover.h"
#include "helper/read_in_helper.h"
#include "tests/test_doubles.h"
#include "threads/held_folder.h"
#include "threads/socket_owner.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t PAGE = 4096;
constexpr std::size_t PIPE_PAGES = 16;
constexpr std::size_t RECORDS_A_PAGE = 32;

std::string messageText(std::size_t subjectLength) {
  return "Date:          d\nSubject:       " + std::string(subjectLength, 's') +
         "\nFrom:          f\nX-\n";
}

// The size of the record a helper hands over for that message.
std::size_t recordSize(std::size_t subjectLength) {
  std::string text = messageText(subjectLength);
  MemoryMessageFile file(text);
  MessageSummary summary;
  readMessageHeaders(file, summary, MessageFormat::newMail);
  std::string record;
  appendSummaryRecord(record, 0, summary);
  return record.size();
}

// Messages whose records each take a 32nd of a page, the first one less by
// `firstShorter` bytes.
std::unique_ptr<MailFolder> filledPagesFolder(std::size_t count, std::size_t subjectLength,
                                              std::size_t firstShorter) {
  return std::make_unique<ScriptedFolder>(
      count, [text = messageText(subjectLength), first = messageText(subjectLength - firstShorter)](
                 std::size_t index) { return index == 0 ? first : text; });
}

std::optional<BoundSocket> markNamed(const std::string& name) {
  std::optional<std::vector<BoundSocket>> bound = boundSocketsNamed(name);
  if (!bound) return std::nullopt;
  for (const BoundSocket& socket : *bound) {
    if (socket.name == name) return socket;
  }
  return std::nullopt;
}

// Once its last call has returned, the helper takes its mark away before it
// hands the end over: a run that starts while it is on its way out must not
// take it for a stuck one. Here the names listed and its records fill the
// pipe to the last byte, so that it waits, alive, with the end record in hand.
TEST(FolderHelper, TheMarkIsTakenAwayBeforeTheEndIsHandedOver) {
  if (sysconf(_SC_PAGESIZE) != static_cast<long>(PAGE)) GTEST_SKIP() << "another page size";
  // Values grow the record byte for byte: the subject that makes it a 32nd of a page.
  std::size_t subject = 50;
  subject += PAGE / RECORDS_A_PAGE - recordSize(subject);
  ASSERT_EQ(recordSize(subject), PAGE / RECORDS_A_PAGE);
  // The names listed come first: the first record is shorter by as much.
  std::string listed;
  appendListedRecord(listed, 0);
  ASSERT_EQ(recordSize(subject - listed.size()), PAGE / RECORDS_A_PAGE - listed.size());
  constexpr std::size_t count = PIPE_PAGES * RECORDS_A_PAGE;
  HelperReading reading;
  reading.mailPath = "/nonexistent/tarnic-unmark-" + std::to_string(getpid());
  // As the program reads a folder there, without readers.
  reading.openSource = [subject, shorter = listed.size()](const HelperSide& side) {
    ReadAheadPlan plan;
    plan.readers = 0;
    return readFolderInHelper(filledPagesFolder(count, subject, shorter), plan, side, nullptr,
                              nullptr);
  };
  std::string name = folderMarkName(folderKeyOf(reading.mailPath));
  HelperMessages handed = readInHelper(reading);
  ASSERT_NE(handed.source, nullptr);
  if (fcntl(handed.input, F_GETPIPE_SZ) != static_cast<int>(PAGE * PIPE_PAGES)) {
    GTEST_SKIP() << "pipes here do not hold 16 pages";
  }
  // Nothing is read until the helper waits on its end: its mark must be
  // closed (or shut down, where readers hold copies) by then.
  std::optional<BoundSocket> mark;
  for (int tries = 0; tries < 3000; ++tries) {
    mark = markNamed(name);
    if (!mark || mark->shutDown) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(!mark || mark->shutDown) << "the mark stays while the end waits to be handed over";
  int waiting = 0;
  ASSERT_EQ(ioctl(handed.input, FIONREAD, &waiting), 0);
  EXPECT_EQ(waiting, static_cast<int>(PAGE * PIPE_PAGES)) << "the pipe was not full";
  std::size_t received = 0;
  char block[PAGE];
  while (true) {
    ssize_t n = read(handed.input, block, sizeof block);
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
  }
  std::string end;
  appendEndRecord(end, static_cast<std::uint32_t>(count));
  EXPECT_EQ(received, PAGE * PIPE_PAGES + end.size());
}

}  // namespace
