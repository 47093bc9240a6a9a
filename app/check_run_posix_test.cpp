// The whole check over real folders on disk: read ahead by threads or one
// message at a time, the report is the same to the byte.
#include "app/check_run.h"
#include "tests/temp_folder.h"
#include "tests/test_doubles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What happens to a file the moment the search has listed it.
enum class Change { removed, replacedByFifo };

// The real folder search, with some files changed under it once listed, as
// when the mail system takes a message away during the check.
class ChangingFolder : public MailFolder {
 public:
  // `path` must be the folder that `real` searches, since the changes are made there; `changes` is
  // keyed by file name as the search gives it.
  ChangingFolder(std::unique_ptr<MailFolder> real, fs::path path,
                 std::map<std::string, Change> changes)
      : real_(std::move(real)), path_(std::move(path)), changes_(std::move(changes)) {}

  bool nextMessage(std::string& name) override {
    // The change falls between the listing of a name and its return, so by the time the check
    // opens the message its file is already gone or has become a FIFO. Once the search is over
    // nothing is changed.
    if (!real_->nextMessage(name)) return false;
    auto change = changes_.find(name);
    if (change != changes_.end()) {
      // Removal comes first for both kinds of change, because mkfifo fails on a path that still
      // exists.
      fs::remove(path_ / name);
      if (change->second == Change::replacedByFifo) mkfifo((path_ / name).c_str(), 0600);
    }
    return true;
  }
  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    return real_->openMessage(name);
  }

 private:
  std::unique_ptr<MailFolder> real_;
  fs::path path_;
  std::map<std::string, Change> changes_;
};

// One folder to build: `make` fills an empty folder and returns what is to change in it during the
// search. Files that change still count in `messages`, since a listed name gets an entry even when
// nothing can be read from it.
struct FolderCase {
  const char* name;
  int messages;  // entries the report must count
  std::function<std::map<std::string, Change>(const TempFolder&)> make;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

// `count` messages, every other one with CR LF line ends.
void writeMessages(const TempFolder& folder, int count, const std::string& prefix = "m") {
  // The number in each value shows up an entry that is swapped or repeated. The escape byte in the
  // subject takes the masking of control bytes through each way of reading.
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    const char* end = i % 2 == 1 ? "\r\n" : "\n";
    folder.write(prefix + n + ".CNM", padded("Date:", "Mon, " + n + " Dec 2026") + end +
                                          padded("Subject:", "subject \x1b" + n) + end +
                                          padded("From:", "sender" + n + "@venus") + end +
                                          "X-Mailer: t" + end + end + "body " + n + end);
  }
}

std::map<std::string, Change> none(const TempFolder&) {
  return {};
}

const FolderCase FOLDER_CASES[] = {
    {"empty", 0, none},
    {"oneMessage", 1,
     [](const TempFolder& f) {
       writeMessages(f, 1);
       return none(f);
     }},
    {"shortFolder", 7,
     [](const TempFolder& f) {
       writeMessages(f, 7);
       return none(f);
     }},
    {"mixed", 9,
     [](const TempFolder& f) {
       // Five plain messages and ten other names: of these fifteen the report counts nine, so
       // names that do not qualify must be left out in the same way by each plan.
       writeMessages(f, 5);
       fs::permissions(f.write("locked.CNM", padded("From:", "nobody") + "\n"), fs::perms::none);
       f.write("empty.CNM", "");
       f.write("noStop.cnm", padded("Subject:", "no stop line") + "\nbody\n");
       f.write("note.TXT", padded("From:", "not counted") + "\n");
       f.write(".hidden.CNM", padded("From:", "hidden") + "\n");
       mkfifo((f.path() / "pipe.CNM").c_str(), 0600);
       fs::create_directory(f.path() / "sub.CNM");
       fs::create_symlink(f.path() / "m0.CNM", f.path() / "link.CNM");
       fs::create_symlink(f.path() / "missing", f.path() / "dangling.CNM");
       fs::create_symlink(f.path() / "pipe.CNM", f.path() / "toPipe.CNM");
       return none(f);
     }},
    {"vanishing", 12,
     [](const TempFolder& f) {
       writeMessages(f, 12);
       // Four of the twelve files are gone or replaced when they are opened, yet the report must
       // still count twelve.
       return std::map<std::string, Change>{{"m1.CNM", Change::removed},
                                            {"m4.CNM", Change::replacedByFifo},
                                            {"m5.CNM", Change::removed},
                                            {"m11.CNM", Change::removed}};
     }},
    {"longFolder", 230,
     [](const TempFolder& f) {
       writeMessages(f, 230);
       std::map<std::string, Change> changes;
       // Removes 3, 20, 37 and so on up to 224, fourteen messages in all. Number 100 is not in
       // that series, so the FIFO is a fifteenth change.
       for (int i = 3; i < 230; i += 17)
         changes["m" + std::to_string(i) + ".CNM"] = Change::removed;
       changes["m100.CNM"] = Change::replacedByFifo;
       return changes;
     }},
};

// A fixed 3 January 2026 (years count from 1900, months from 0), so that the login line cannot
// differ between two runs.
std::tm loginMoment() {
  std::tm time{};
  time.tm_year = 126;
  time.tm_mday = 3;
  return time;
}

struct Report {
  std::string output;
  std::vector<std::string> shownAtWait;
};

Report checkFolder(const FolderCase& c, const CheckOptions& options, const ReadAheadPlan& plan) {
  // Each run needs a folder of its own, because the changes use up the files. The differing paths
  // do not disturb the comparison: the report names the login and the server, not the folder.
  TempFolder folder;
  std::map<std::string, Change> changes = c.make(folder);
  StringSink screen;
  // With full entries in the long folder, the first three keys go on paging after entries 5, 10
  // and 15, and the "c" after entry 20 turns paging off.
  ScriptedKeys keys(screen, {' ', 'x', ' ', 'c'});
  {
    ConsoleStream report(screen);
    RunContext context{
        report, &keys, loginMoment, [&](const std::string& path) -> std::unique_ptr<MailFolder> {
          std::unique_ptr<MailFolder> real = openMailFolder(path);
          return std::make_unique<ChangingFolder>(std::move(real), folder.path(), changes);
        }};
    context.readAhead = plan;
    runCheck(options, CheckArguments{folder.str(), "ann", "mercury"}, context);
  }
  return {screen.written, keys.shownAtWait};
}

// Every combination of the five options.
std::vector<CheckOptions> everyOptionSet() {
  std::vector<CheckOptions> all;
  for (int bits = 0; bits < 32; ++bits) {
    // The first three flags are inverted so that 0 gives the defaults: all lines shown, nothing
    // hidden, paging on. 9 (1 + 8) switches off the first line and sets the fourth flag.
    all.push_back(
        {(bits & 1) == 0, (bits & 2) == 0, (bits & 4) == 0, (bits & 8) != 0, (bits & 16) != 0});
  }
  return all;
}

class ReadAheadReport : public testing::TestWithParam<FolderCase> {};

TEST_P(ReadAheadReport, IsTheSameAsReadingOneMessageAtATime) {
  const FolderCase& c = GetParam();
  ReadAheadPlan oneAtATime;
  oneAtATime.readers = 0;
  ReadAheadPlan everyReaderAtOnce;
  everyReaderAtOnce.readers = everyReaderAtOnce.firstReaders = 6;
  everyReaderAtOnce.window = 9;
  everyReaderAtOnce.startAbove = 0;
  everyReaderAtOnce.cpus = [] { return std::size_t{8}; };
  for (const CheckOptions& options : everyOptionSet()) {
    Report expected = checkFolder(c, options, oneAtATime);
    // Two reports could agree and both be short, so the count is also held against the case. An
    // empty folder with hideWhenEmpty prints no count to look for.
    if (c.messages > 0 || !options.hideWhenEmpty) {
      EXPECT_NE(expected.output.find("  " + std::to_string(c.messages) + " New message(s)."),
                std::string::npos);
    }
    // The default plan runs beside the forced one, so that its own choice of when to start readers
    // is covered too. That makes 32 option sets by three plans, 96 checks for each folder.
    for (const ReadAheadPlan& plan : {everyReaderAtOnce, ReadAheadPlan{}}) {
      Report got = checkFolder(c, options, plan);
      EXPECT_EQ(got.output, expected.output) << plan.readers;
      EXPECT_EQ(got.shownAtWait, expected.shownAtWait) << plan.readers;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadAheadReport, testing::ValuesIn(FOLDER_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
