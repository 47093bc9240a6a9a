// What the folder holds, as the program finds and reads it: which entries
// count as new mail, odd names, binary, huge, endless and many files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

// The environment that makes every directory entry's type unknown to the
// program, or nothing where that cannot be done.
std::vector<std::string> withUnknownEntryTypes(const std::filesystem::path& seen) {
  // The macro is a string fixed at build time. When it is empty there is no library to preload,
  // and the empty list tells the caller to skip.
  std::string preload = TARNIC_READDIR_UNKNOWN_TYPE;
  if (preload.empty()) return {};
  // Options already set for the sanitizer are kept and the extra one is appended after a colon,
  // since the new ASAN_OPTIONS replaces the inherited value.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  return {"LD_PRELOAD=" + preload, "TARNIC_READDIR_SEEN=" + seen.string(),
          // The preload comes ahead of the sanitizer's library, which is harmless here.
          std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
              ":verify_asan_link_order=0"};
}

// Five of the entries count: the three spellings of the extension, the read-only file, and
// link.CNM, which is judged by the file it leads to. That target's own name, target.txt, does not
// count, so "linked" can appear only through the link. The dot file, the near-miss extensions, the
// directory, the FIFO and the dangling link stay out.
TEST(FolderSearch, CountsRegularNewMailFilesOnly) {
  TempFolder folder;
  folder.message("plain.CNM", "d", "plain", "f");
  folder.message("lower.cnm", "d", "lower", "f");
  folder.message("MiXeD.CnM", "d", "mixed", "f");
  folder.message("readonly.CNM", "d", "readonly", "f");
  std::filesystem::permissions(folder.path() / "readonly.CNM", std::filesystem::perms::owner_read);
  folder.message("target.txt", "d", "linked", "f");
  std::filesystem::create_symlink(folder.path() / "target.txt", folder.path() / "link.CNM");
  folder.message(".hidden.CNM", "d", "hidden", "f");
  folder.message("other.CNMX", "d", "other", "f");
  folder.message("CNM", "d", "bare", "f");
  folder.message("xCNM", "d", "no dot", "f");
  std::filesystem::create_directory(folder.path() / "dir.CNM");
  mkfifo((folder.path() / "fifo.CNM").c_str(), 0644);
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.CNM");

  // The preload's record lives in a folder of its own, so that it does not become an entry of the
  // folder being counted.
  TempFolder scratch;
  std::filesystem::path seen = scratch.path() / "seen";
  for (bool unknownTypes : {false, true}) {
    SCOPED_TRACE(unknownTypes ? "every entry's type unknown" : "entry types as reported");
    std::vector<std::string> environment;
    if (unknownTypes) {
      environment = withUnknownEntryTypes(seen);
      // The skip leaves the test during the second pass, when the pass with the reported types has
      // already been checked.
      if (environment.empty()) GTEST_SKIP() << "entry types cannot be hidden on this system";
    }
    // Opening a FIFO for reading waits for a writer, and none comes here, so a program that opened
    // fifo.CNM would run into the time limit and show up as not finished.
    Detached run =
        runDetached({"-d", "-f", folder.str(), "ann", "mercury"}, 10000, "", environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // The two spaces before the number are part of the match, so that a total such as 15 does not
    // pass for 5.
    EXPECT_NE(run.output.find("  5" + SUMMARY_PROMPT), std::string::npos) << run.output;
    for (const char* subject : {"plain", "lower", "mixed", "readonly", "linked"}) {
      EXPECT_NE(run.output.find(std::string("\tSubject:\t") + subject + "\n"), std::string::npos)
          << subject;
    }
    // Numbers and subjects are looked up separately because the order in which a directory yields
    // its entries is not fixed.
    for (int n = 1; n <= 5; ++n) {
      EXPECT_NE(run.output.find(std::to_string(n) + ")\tSubject:"), std::string::npos) << n;
    }
    if (unknownTypes) {
      // Without this check a preload that failed to load would make the second pass a silent
      // repeat of the first. Existence is asked first, as file_size throws for a missing file.
      EXPECT_TRUE(std::filesystem::exists(seen) && std::filesystem::file_size(seen) > 0)
          << "the preload did not take hold";
    }
  }
}

TEST(HostileFolder, OddEntriesNamedLikeMailAreNotCounted) {
  TempFolder folder;
  mkfifo((folder.path() / "fifo.CNM").c_str(), 0600);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // Zeroed first, and the copy stops one byte short of the array, so the path in sun_path ends in
  // a null.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  (folder.path() / "sock.CNM").string().copy(address.sun_path, sizeof address.sun_path - 1);
  // It is bind that creates the socket's entry in the folder. The descriptor stays open during the
  // run, and closing it later does not remove the entry.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_directory(folder.path() / "dir.CNM");
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling.CNM");
  std::filesystem::create_directory_symlink(folder.path() / "dir.CNM", folder.path() / "dl.CNM");
  // The one entry that counts: a regular file without a single header line is still a message,
  // shown with its three labels and no values.
  folder.write("empty.CNM", "");
  Detached run = runDetached({"-h", folder.str(), "ann", "mercury"});
  close(fd);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("1)\tDate:\t\t\n\tSubject:\t\n\tFrom:\t\t\n\n  1" + SUMMARY_PROMPT),
            std::string::npos)
      << run.output;
}

TEST(HostileFolder, OddNamesAreListedLikeAnyOther) {
  TempFolder folder;
  // Each name doubles as the subject, so the report tells which file was read. Two names begin
  // like options and two are not valid UTF-8: the bytes ff and c3 of the last are U+00FF and
  // U+00C3 in windows-1252, hence c3 bf and c3 83 in the subject expected below.
  for (const char* name :
       {"with space.CNM", "-h.CNM", "--.CNM", "\xe9t\xe9.CNM", "bad\xff\xc3.CNM"}) {
    folder.message(name, "d", name, "f");
  }
  Detached run = runDetached({"-d", "-f", folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(count(run.output, "\tSubject:\t"), 5u);
  EXPECT_NE(run.output.find("\tSubject:\t-h.CNM\n"), std::string::npos);
  // The subject's bytes that are no UTF-8 are read in windows-1252.
  EXPECT_NE(run.output.find("\tSubject:\tbad\xc3\xbf\xc3\x83.CNM\n"), std::string::npos);
}

TEST(HostileFolder, BinaryAndHugeFilesFinishWithBoundedMemory) {
  TempFolder folder;
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string binary(6 << 20, '\0');
  for (char& c : binary) {
    c = static_cast<char>(random() % 256);
    // With its newlines replaced, the 6 MiB file is one single line, which a reader that gathers
    // whole lines would have to hold in full.
    if (c == '\n') c = 0;
  }
  folder.write("binary.CNM", binary);
  {
    // The stream lives in a scope of its own, so it is flushed and closed before the program
    // starts to read the file.
    std::ofstream huge(folder.path() / "huge.CNM", std::ios::binary);
    std::string block =
        TempFolder::line("Subject:", "no stop line here") + std::string(4000, 'b') + "\n";
    // At least 100 MiB of repeated blocks come before the only From line, so the sender expected
    // below can be found only by reading through to the end.
    for (std::size_t written = 0; written < (100u << 20); written += block.size()) huge << block;
    huge << TempFolder::line("From:", "the very end");
  }
  Detached run = runDetached({"-d", folder.str(), "ann", "mercury"}, 60000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("\tSubject:\tno stop line here\n\tFrom:\t\tthe very end\n"),
            std::string::npos);
  EXPECT_NE(run.output.find("  2" + SUMMARY_PROMPT), std::string::npos);
  // The bound is 64 MiB, well below the size of huge.CNM, so a program that kept that file in
  // memory would exceed it.
  EXPECT_LT(run.cost.peakKilobytes, 64 * 1024) << "peak memory grows with the file";
}

TEST(HostileFolder, PseudoFilesThatNeverEndAreReadOneBlockEach) {
  std::vector<std::string> endless;
  for (const char* path : {"/proc/self/pagemap", "/proc/self/smaps", "/proc/self/maps"}) {
    struct stat status {};
    // Only regular files that claim size 0 serve here: their size says nothing about how much a
    // read will return.
    if (stat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
      endless.emplace_back(path);
    }
  }
  if (endless.empty()) GTEST_SKIP() << "no /proc file claiming size 0 here";
  TempFolder folder;
  for (std::size_t i = 0; i < endless.size(); ++i) {
    for (std::size_t copy = 0; copy < 3; ++copy) {
      // Three links per path, under distinct names: with all three paths present, i * 3 + copy
      // runs from 0 to 8. A link stores the path as text, so /proc/self means whichever process
      // follows it, here the one reading the folder.
      std::filesystem::create_symlink(endless[i],
                                      folder.path() / (std::to_string(i * 3 + copy) + ".CNM"));
    }
  }
  folder.message("real.CNM", "d", "the real one", "f");
  Detached run = runDetached({"-c", folder.str(), "ann", "mercury"}, 10000);
  ASSERT_TRUE(run.finished) << "still reading " << endless[0];
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find("\tSubject:\tthe real one\n"), std::string::npos);
  // Each link counts as a message beside the real one, so three usable paths give 3 * 3 + 1 = 10.
  EXPECT_NE(run.output.find("  " + std::to_string(endless.size() * 3 + 1) + SUMMARY_PROMPT),
            std::string::npos);
  EXPECT_LT(run.cost.cpuSeconds, 2.0 * scaled(1));
}

// The descriptor limit lowered to `most` while it lives, for the tests and
// the programs they start.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t most) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit changes, and it is never raised. The hard limit stays as it was, because
    // an unprivileged process could not raise it again and the destructor could then not restore
    // the old state.
    lowered.rlim_cur = std::min(saved_.rlim_cur, most);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  // A copy would put the old limit back when it died, while the original was still meant to hold
  // it down.
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(HostileFolder, ThousandsOfFilesAreCountedAndNumberedInOrder) {
  // Several times what one directory read returns (32 KiB of entries, some
  // 1,000 short names), many times the read-ahead's window, and four times
  // as many files as the program may hold open at once: one descriptor left
  // open per message would lose the later ones.
  const int total = 4096;
  const rlim_t descriptors = 1024;
  TempFolder folder;
  std::string bytes = TempFolder::line("From:", "x") + "X-\n";
  for (int i = 0; i < total; ++i) folder.write(std::to_string(i) + ".CNM", bytes);
  // Must outlive the run below, since a child process inherits the limit at its start. As a local
  // object it is also undone when an ASSERT leaves the test early.
  DescriptorLimit limit(descriptors);
  Detached run = runDetached({"-c", "-d", "-s", folder.str(), "ann", "mercury"}, 30000);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  std::size_t at = run.output.find("\n\n\n") + 3;
  for (int n = 1; n <= total; ++n) {
    // All messages are alike, so this checks the numbering and the absence of gaps, not which file
    // came first. Entry 1 takes 13 characters and entry 10 takes 14, which is why the offset
    // advances by each entry's own size.
    std::string entry = std::to_string(n) + ")\tFrom:\t\tx\n\n";
    // An ASSERT, because after one wrong entry the offset no longer fits and thousands of later
    // ones would fail too.
    ASSERT_EQ(run.output.compare(at, entry.size(), entry), 0) << "entry " << n;
    at += entry.size();
  }
  // Compared up to the end of the output, so an entry too many or any trailing text fails as well.
  EXPECT_EQ(run.output.substr(at), "  " + std::to_string(total) + SUMMARY_PROMPT + "\n\n");
}

}  // namespace
