// What a mail path names on a real disk: which kind of store is opened, an
// mbox past 4 GiB, and an MH folder's unseen messages.
#include "mailfolder/mail_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/mbox_messages.h"
#include "headers/read_headers.h"
#include "tests/temp_folder.h"

namespace {

enum class Kind { nothing, folder, mbox };

// At most one pointer of a store is set, so the order of the two tests doesn't matter; a store
// with neither is `nothing`.
Kind kindOf(const MailStore& store) {
  if (store.folder != nullptr) return Kind::folder;
  if (store.mbox != nullptr) return Kind::mbox;
  return Kind::nothing;
}

TEST(MailStore, AFolderIsAFolderARegularFileAnMboxAndNothingElseHoldsMail) {
  TempFolder dir;
  dir.write("mbox", "From a\n\n");
  // It has no "From " line and still counts as an mbox below: a regular file's kind is told from
  // its type, not from its contents.
  dir.write("notMail", "Subject: x\n\n");
  std::filesystem::create_directory(dir.path() / "folder");
  std::filesystem::create_symlink(dir.path() / "mbox", dir.path() / "link");
  // Opening a FIFO for reading waits for a writer unless the open is non-blocking, and nothing
  // writes to this one, so an opener that blocks would hang the test here rather than fail it.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    Kind kind;
  } cases[] = {
      {dir.str() + "/folder", Kind::folder}, {dir.str() + "/mbox", Kind::mbox},
      {dir.str() + "/link", Kind::mbox},     {dir.str() + "/notMail", Kind::mbox},
      {dir.str() + "/fifo", Kind::nothing},  {dir.str() + "/missing", Kind::nothing},
      {"/dev/null", Kind::nothing},          {"", Kind::nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(kindOf(openMailStore(c.path, "")), c.kind) << c.path;
}

// Offsets are 64-bit: a message whose header lies past 4 GiB is read. The
// first body's Content-Length spans a hole, so the test reads no gigabytes.
TEST(MailStore, AnMboxPastFourGibibytesIsRead) {
  TempFolder dir;
  // 5368709123, above 2^32. Cut to 32 bits it would be 1073741827, which lies inside the hole, so
  // a truncated offset can't find the second message by luck.
  const std::uint64_t far = (std::uint64_t{5} << 30) + 3;
  std::string first = "From a\nSubject: near\nContent-Length: ";
  // The ten zeros stand in for the length, so that the header's size is known before the length
  // is: 37 + 10 + 2 = 49 bytes.
  std::string head = first + "0000000000\n\n";
  std::string length = std::to_string(far - head.size());
  // Padding to ten digits keeps the real header as long as `head`. Here 5368709123 - 49 =
  // 5368709074 has ten digits already, so nothing is inserted, and the body ends exactly at `far`.
  // A length of more than ten digits would make the unsigned count wrap.
  length.insert(0, 10 - length.size(), '0');
  std::string text = first + length + "\n\n";
  std::string last = "From b\nSubject: far\n\nthe end\n";
  int fd = open((dir.path() / "mbox").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // Writing at `far` leaves the bytes between unallocated where the file system has sparse files;
  // they read as zeros. A short write counts as a failure too.
  bool written = pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
                 pwrite(fd, last.data(), last.size(), static_cast<off_t>(far)) ==
                     static_cast<ssize_t>(last.size());
  // Closed before the skip, which returns from the test.
  close(fd);
  if (!written) GTEST_SKIP() << "this file system takes no file of 5 GiB";
  MailStore store = openMailStore(dir.str() + "/mbox", "");
  ASSERT_NE(store.mbox, nullptr);
  // Checked before the next line gives the mbox away.
  EXPECT_EQ(store.mbox->size(), far + last.size());
  MboxMessages messages(std::move(store.mbox), true);
  MessageSummary summary;
  std::vector<std::string> subjects;
  while (messages.next(summary)) subjects.push_back(summary.subject);
  EXPECT_EQ(subjects, (std::vector<std::string>{"near", "far"}));
}

// The unseen sequence's messages, in ascending order, each that is a file;
// the profile names the sequences, or "unseen" is meant.
TEST(MailStore, AnMhFolderListsItsUnseenMessagesInOrder) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "inbox");
  for (const char* name : {"1", "2", "3", "5", "10", "12.CNM"}) {
    dir.write(std::string("inbox/") + name, std::string("Subject: ") + name + "\n\n");
  }
  std::filesystem::create_directory(dir.path() / "inbox/4");
  // The line that begins with a space continues "unseen", which thus means 10, 3, 4, 5 and 1.
  // Message 4 is a directory and drops out; the rest come in numeric order, 10 after 5, where an
  // order by text would put it second.
  dir.write("inbox/.mh_sequences", "cur: 2\nunseen: 10 3-5\n 1\nfresh: 2\n");
  dir.write("profile", "Path: Mail\nUnseen-Sequence: fresh unseen\n");
  struct Case {
    std::string profile;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"1", "3", "5", "10"}},
      {dir.str() + "/profile", {"1", "2", "3", "5", "10"}},
      {dir.str() + "/missing", {"1", "3", "5", "10"}},
  };
  // A search runs through once, so each profile gets a newly opened store.
  for (const Case& c : cases) {
    MailStore store = openMailStore(dir.str() + "/inbox", c.profile);
    ASSERT_NE(store.folder, nullptr);
    EXPECT_EQ(store.folder->format(), MessageFormat::internet);
    std::vector<std::string> names;
    std::string name;
    while (store.folder->nextMessage(name)) {
      names.push_back(name);
      // Opened while the search is still under way, so opening a message must not disturb it. The
      // subject repeats the file's name, which shows that the right file was opened.
      auto file = store.folder->openMessage(name);
      ASSERT_NE(file, nullptr) << name;
      MessageSummary summary;
      readMessageHeaders(*file, summary, store.folder->format());
      EXPECT_EQ(summary.subject, name);
    }
    EXPECT_EQ(names, c.names) << c.profile;
  }
}

}  // namespace
