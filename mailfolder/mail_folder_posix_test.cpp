// The folder search on a real disk: what it returns and what it opens.
#include "mailfolder/mail_folder.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "deadline/call_record.h"
#include "headers/message_headers.h"
#include "headers/read_headers.h"
#include "tests/temp_folder.h"

namespace {

std::vector<std::string> namesIn(MailFolder& folder) {
  std::vector<std::string> names;
  std::string name;
  while (folder.nextMessage(name)) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// A socket file at path; the test is skipped where the path is too long for
// a socket's address (a long TMPDIR).
void makeSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) {
    GTEST_SKIP() << "the temporary folder's path is too long for a socket: " << name;
  }
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0) << "socket: " << std::strerror(errno);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int bindError = errno;
  close(fd);
  ASSERT_EQ(bound, 0) << "bind " << name << ": " << std::strerror(bindError);
}

TEST(PosixMailFolder, ReturnsRegularNewMailFilesAndLinksToThem) {
  TempFolder dir;
  dir.write("a.CNM", "a");
  dir.write("b.cnm", "b");
  dir.write("with space.CNM", "");
  dir.write("-dash.CNM", "");
  dir.write("caf\xc3\xa9.CNM", "");
  dir.write("bad\xff\xfe.CNM", "");
  dir.write(".hidden.CNM", "");
  dir.write("a.CNM.bak", "");
  dir.write("target", "t");
  std::filesystem::create_symlink(dir.path() / "target", dir.path() / "link.CNM");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling.CNM");
  std::filesystem::create_directory(dir.path() / "sub.CNM");
  std::filesystem::create_directory_symlink(dir.path() / "sub.CNM", dir.path() / "dirlink.CNM");
  mkfifo((dir.path() / "fifo.CNM").c_str(), 0600);
  makeSocket(dir.path() / "sock.CNM");
  if (HasFatalFailure() || IsSkipped()) return;

  auto folder = openMailFolder(dir.str());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(namesIn(*folder),
            (std::vector<std::string>{"-dash.CNM", "a.CNM", "b.cnm", "bad\xff\xfe.CNM",
                                      "caf\xc3\xa9.CNM", "link.CNM", "with space.CNM"}));
}

TEST(PosixMailFolder, AFolderThatCannotBeSearchedIsNone) {
  TempFolder dir;
  dir.write("file", "x");
  EXPECT_EQ(openMailFolder(dir.str() + "/missing"), nullptr);
  EXPECT_EQ(openMailFolder(dir.str() + "/file"), nullptr);
  EXPECT_EQ(openMailFolder(""), nullptr);
}

TEST(PosixMailFolder, AFileGoneOrReplacedAfterTheSearchGivesNoValuesAndNoWait) {
  TempFolder dir;
  for (const char* name : {"gone.CNM", "fifo.CNM", "held.CNM", "dir.CNM", "zero.CNM"}) {
    dir.write(name, "x");
  }
  auto folder = openMailFolder(dir.str());
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> names = namesIn(*folder);
  ASSERT_EQ(names.size(), 5u);

  std::filesystem::remove(dir.path() / "gone.CNM");
  for (const char* fifo : {"fifo.CNM", "held.CNM"}) {
    std::filesystem::remove(dir.path() / fifo);
    ASSERT_EQ(mkfifo((dir.path() / fifo).c_str(), 0600), 0);
  }
  // A writer holds this one open without writing: a blocking read would wait forever.
  int writer = open((dir.path() / "held.CNM").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::filesystem::remove(dir.path() / "dir.CNM");
  std::filesystem::create_directory(dir.path() / "dir.CNM");
  // An endless device in a message's place must not flood the check.
  std::filesystem::remove(dir.path() / "zero.CNM");
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.CNM");

  auto start = std::chrono::steady_clock::now();
  for (const auto& name : names) {
    MessageSummary summary;
    if (auto file = folder->openMessage(name)) readNewMailHeaders(*file, summary);
    EXPECT_EQ(summary.date + summary.subject + summary.from, "") << name;
  }
  EXPECT_EQ(folder->openMessage("gone.CNM"), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  close(writer);
}

TEST(PosixMailFolder, OpensAFoundFileForReading) {
  TempFolder dir;
  dir.write("m.CNM", "Subject:       hello\n");
  auto folder = openMailFolder(dir.str());
  std::string name;
  ASSERT_TRUE(folder->nextMessage(name));
  auto file = folder->openMessage(name);
  ASSERT_NE(file, nullptr);
  char buffer[64];
  // A signal earlier in the run (Ctrl-Z) can leave errno at EINTR: the end of
  // the file must still read as the end.
  errno = EINTR;
  EXPECT_EQ(file->read(buffer, sizeof buffer), 21);
  errno = EINTR;
  EXPECT_EQ(file->read(buffer, sizeof buffer), 0);
}

TEST(PosixMailFolder, AnUnreadableFileIsFoundButNotOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder dir;
  dir.write("locked.CNM", "x");
  std::filesystem::permissions(dir.path() / "locked.CNM", std::filesystem::perms::none);
  auto folder = openMailFolder(dir.str());
  std::string name;
  ASSERT_TRUE(folder->nextMessage(name));
  EXPECT_EQ(folder->openMessage(name), nullptr);
}

// Reads `file` in 4 KiB blocks, as the header reader does, giving up after
// `most` bytes; returns how many it read.
std::size_t readAll(MessageFile& file, std::size_t most = 64u << 20) {
  char block[4096];
  std::size_t total = 0;
  for (long n; total < most && (n = file.read(block, sizeof block)) > 0;) {
    total += static_cast<std::size_t>(n);
  }
  return total;
}

std::unique_ptr<MessageFile> openOnly(const TempFolder& dir) {
  auto folder = openMailFolder(dir.str());
  std::string name;
  if (folder == nullptr || !folder->nextMessage(name)) return nullptr;
  return folder->openMessage(name);
}

TEST(PosixMailFolder, AMessageIsReadNoFurtherThanItsSizeWhenFirstChecked) {
  TempFolder dir;
  dir.write("whole.CNM", std::string(10000, 'w'));
  auto whole = openOnly(dir);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(readAll(*whole), 10000u);

  // Still being written: read as it was when its second block was asked for,
  // in whole blocks.
  std::filesystem::remove(dir.path() / "whole.CNM");
  dir.write("growing.CNM", std::string(5000, 'g'));
  auto growing = openOnly(dir);
  ASSERT_NE(growing, nullptr);
  char block[4096];
  ASSERT_EQ(growing->read(block, sizeof block), 4096);
  ASSERT_EQ(growing->read(block, sizeof block), 904);
  std::ofstream(dir.path() / "growing.CNM", std::ios::binary | std::ios::app)
      << std::string(100000, 'g');
  EXPECT_EQ(4096 + 904 + readAll(*growing), 8192u);
}

TEST(PosixMailFolder, APseudoFileThatClaimsSizeZeroGivesItsFirstBlock) {
  struct stat status {};
  if (stat("/proc/self/pagemap", &status) != 0 || status.st_size != 0) {
    GTEST_SKIP() << "no /proc/self/pagemap claiming size 0 here";
  }
  TempFolder dir;
  std::filesystem::create_symlink("/proc/self/pagemap", dir.path() / "endless.CNM");
  auto file = openOnly(dir);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(readAll(*file), 4096u);
}

// A Maildir as a mail system leaves it: delivered, moved to "cur" by a
// server (read, trashed or not yet looked at), and being delivered.
void makeMaildir(const TempFolder& dir) {
  for (const char* sub : {"new", "cur", "tmp"}) create_directory(dir.path() / sub);
  dir.write("new/1766301234.M501P4242.mercury", "Subject: fresh\n\n");
  dir.write("new/1766301299.M7P1.mercury", "Subject: fresher\n\n");
  dir.write("new/.1766301300.M8P1.mercury", "hidden");
  create_directory(dir.path() / "new" / "1766301301.M9P1.mercury");
  dir.write("cur/1766300000.M1P1.mercury:2,S", "seen");
  dir.write("cur/1766300001.M2P1.mercury:2,FT", "trashed");
  dir.write("cur/1766300002.M3P1.mercury:2,F", "Subject: flagged, unread\n\n");
  dir.write("cur/1766300003.M4P1.mercury", "Subject: moved before anyone looked\n\n");
  dir.write("cur/.1766300004.M5P1.mercury:2,", "hidden");
  dir.write("tmp/1766301400.M10P1.mercury", "being delivered");
  dir.write("stray.CNM", "not in a subfolder");
}

// Everything of "new" first, then "cur", each in the order the file system
// lists it.
std::vector<std::string> namesInOrder(MailFolder& folder) {
  std::vector<std::string> names;
  std::string name;
  while (folder.nextMessage(name)) names.push_back(name);
  return names;
}

TEST(PosixMaildir, ListsNewThenTheUnreadOfCurAndNothingElse) {
  TempFolder dir;
  makeMaildir(dir);
  const std::vector<std::string> fresh = {"new/1766301234.M501P4242.mercury",
                                          "new/1766301299.M7P1.mercury"};
  const std::vector<std::string> current = {"cur/1766300002.M3P1.mercury:2,F",
                                            "cur/1766300003.M4P1.mercury"};
  for (const std::string& path : {dir.str(), dir.str() + "/new", dir.str() + "/new/"}) {
    SCOPED_TRACE(path);
    auto folder = openMailFolder(path);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->format(), MessageFormat::internet);
    std::vector<std::string> names = namesInOrder(*folder);
    ASSERT_EQ(names.size(), 4u);
    std::vector<std::string> first(names.begin(), names.begin() + 2);
    std::vector<std::string> second(names.begin() + 2, names.end());
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(first, fresh);
    EXPECT_EQ(second, current);
    // Each name opens from the Maildir, whichever folder was given.
    MessageSummary summary;
    auto file = folder->openMessage("cur/1766300002.M3P1.mercury:2,F");
    ASSERT_NE(file, nullptr);
    readMessageHeaders(*file, summary, folder->format());
    EXPECT_EQ(summary.subject, "flagged, unread");
    EXPECT_EQ(folder->openMessage("tmp/1766301400.M10P1.mercury"), nullptr);
    dir.write("cur/1766301400.M10P1.mercury", "a namesake in cur");
    EXPECT_EQ(folder->openMessage("tmp/1766301400.M10P1.mercury"), nullptr);
    std::filesystem::remove(dir.path() / "cur/1766301400.M10P1.mercury");
    // Confinement keeps the Maildir and both searched subfolders open.
    FolderDescriptors kept = folder->descriptors();
    EXPECT_EQ(kept.folder, folder->descriptor());
    for (int fd : {kept.folder, kept.alsoKept[0], kept.alsoKept[1]}) {
      struct stat status {};
      EXPECT_TRUE(fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) << fd;
    }
  }
}

// Only all three subfolders make a Maildir; any other folder is read for its
// ".CNM" files as ever, a folder named "new" too.
TEST(PosixMaildir, AFolderWithoutAllThreeSubfoldersIsANewMailFolder) {
  struct Case {
    const char* what;
    std::vector<const char*> subfolders;
    bool tmpIsAFile;
  };
  const Case cases[] = {
      {"no subfolders", {}, false},         {"no tmp", {"new", "cur"}, false},
      {"no cur", {"new", "tmp"}, false},    {"no new", {"cur", "tmp"}, false},
      {"tmp a file", {"new", "cur"}, true},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    for (const char* sub : c.subfolders) create_directory(dir.path() / sub);
    if (c.tmpIsAFile) dir.write("tmp", "");
    dir.write("a.CNM", TempFolder::line("Subject:", "new mail"));
    if (std::find(c.subfolders.begin(), c.subfolders.end(), std::string_view("new")) !=
        c.subfolders.end()) {
      dir.write("new/b", "Subject: never\n\n");
    }
    auto folder = openMailFolder(dir.str());
    ASSERT_NE(folder, nullptr) << c.what;
    EXPECT_EQ(folder->format(), MessageFormat::newMail) << c.what;
    EXPECT_EQ(namesInOrder(*folder), std::vector<std::string>{"a.CNM"}) << c.what;
  }
  // A folder named "new" whose parent is no Maildir.
  TempFolder parent;
  create_directory(parent.path() / "new");
  create_directory(parent.path() / "cur");
  parent.write("new/c.CNM", "");
  auto folder = openMailFolder(parent.str() + "/new");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->format(), MessageFormat::newMail);
  EXPECT_EQ(namesInOrder(*folder), std::vector<std::string>{"c.CNM"});
}

}  // namespace

namespace {

// Counts what the folder says before a call that may leave its file system.
struct ReachCounter {
  int said = 0;
  CallRecord record;
  ReachCounter() {
    record.onReachingElsewhere([](void* counter) { ++static_cast<ReachCounter*>(counter)->said; },
                               this);
  }
};

struct ReachCase {
  const char* name;
  bool link;     // the message is a link to a file outside the folder
  bool opened;   // listed and opened, or only listed
  bool maildir;  // in a Maildir's "new" rather than a ".CNM" folder
};

void PrintTo(const ReachCase& c, std::ostream* out) {
  *out << c.name;
}

const ReachCase REACH_CASES[] = {
    {"aRegularFileListed", false, false, false}, {"aRegularFileOpened", false, true, false},
    {"aLinkListed", true, false, false},         {"aLinkOpened", true, true, false},
    {"aMaildirFileOpened", false, true, true},   {"aMaildirLinkListed", true, false, true},
    {"aMaildirLinkOpened", true, true, true},
};

class FollowingALink : public testing::TestWithParam<ReachCase> {};

// Only a link can lead to another file system: before the folder follows
// one, in the listing or in the opening, it says so; a regular file is
// listed and opened without a word.
TEST_P(FollowingALink, IsSaidBeforeItIsFollowed) {
  const ReachCase& c = GetParam();
  TempFolder folder;
  TempFolder elsewhere;
  std::filesystem::path target =
      elsewhere.write("target", "Subject: linked\n\n" + TempFolder::line("Subject:", "linked"));
  std::string own = "1.CNM";
  if (c.maildir) {
    for (const char* sub : {"new", "cur", "tmp"}) create_directory(folder.path() / sub);
    own = "new/1";
  }
  if (c.link) {
    std::filesystem::create_symlink(target, folder.path() / own);
  } else {
    folder.write(own, "Subject: here\n\n" + TempFolder::line("Subject:", "here"));
  }
  auto mail = openMailFolder(folder.str());
  ASSERT_NE(mail, nullptr);
  ReachCounter listing;
  std::string name;
  {
    CallRecord::Use use(listing.record);
    ASSERT_TRUE(mail->nextMessage(name));
  }
  ReachCounter opening;
  if (c.opened) {
    CallRecord::Use use(opening.record);
    auto file = mail->openMessage(name);
    ASSERT_NE(file, nullptr);
    MessageSummary summary;
    readMessageHeaders(*file, summary, mail->format());
    EXPECT_EQ(summary.subject, c.link ? "linked" : "here");
  }
  // The listing looks at what a link leads to only where the entry's type
  // does not already say it is a regular file.
  EXPECT_EQ(listing.said > 0, c.link);
  if (c.opened) {
    EXPECT_EQ(opening.said, c.link ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FollowingALink, testing::ValuesIn(REACH_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
