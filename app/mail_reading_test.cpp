// The one opening of the mail: which kind of store gives which messages,
// when the process confines itself, and when a helper reads instead.
#include "app/mail_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/test_doubles.h"

namespace {

constexpr int FOLDER_DESCRIPTOR = 41;

// Messages named by their subjects; an MH folder's opening reads text.
std::unique_ptr<MailFolder> listedFolder(const std::vector<std::string>& subjects, bool readsText) {
  std::vector<ScriptedFolder::Message> messages;
  for (const std::string& subject : subjects) {
    messages.push_back({subject, "Subject: " + subject + "\n\n"});
  }
  auto folder = std::make_unique<ScriptedFolder>(std::move(messages));
  folder->folderDescriptor = FOLDER_DESCRIPTOR;
  folder->messageFormat = MessageFormat::internet;
  folder->readsMailText = readsText;
  return folder;
}

const std::string MBOX =
    "From a\nSubject: one\n\n\nFrom b\nSubject: two\nStatus: RO\n\nFrom c\nSubject: three\n\n";

struct StoreCase {
  const char* name;
  std::function<MailStore()> open;
  std::vector<std::string> subjects;  // what the report shows
  bool reportConfines;
  bool countConfines;
};

// By name: the bytes of a case hold padding and a function.
void PrintTo(const StoreCase& c, std::ostream* out) {
  *out << c.name;
}

const StoreCase STORE_CASES[] = {
    {"cnmFolder",
     [] {
       return MailStore(listedFolder(std::vector<std::string>{"a", "b"}, false));
     },
     {"a", "b"},
     true,
     false},
    {"emptyFolder",
     [] { return MailStore(listedFolder(std::vector<std::string>{}, false)); },
     {},
     false,
     false},
    {"mhFolder",
     [] { return MailStore(listedFolder(std::vector<std::string>{"a"}, true)); },
     {"a"},
     true,
     true},
    {"mbox",
     [] { return MailStore(std::make_unique<MemoryMbox>(MBOX)); },
     {"one", "three"},
     true,
     true},
    {"notAnMbox",
     [] { return MailStore(std::make_unique<MemoryMbox>("\n" + MBOX)); },
     {},
     false,
     false},
    {"nothing", [] { return MailStore(); }, {}, false, false},
};

struct Opened {
  std::vector<std::string> subjects;
  std::uint64_t count = 0;
  int confinements = 0;
};

Opened openWith(const StoreCase& c, bool countOnly) {
  StringSink sink;
  ConsoleStream report(sink);
  Opened opened;
  RunContext context{report, nullptr, nullptr, [&](const std::string& path) {
                       EXPECT_EQ(path, "/var/mail/ann");
                       return c.open();
                     }};
  context.onLocalDisk = [](const std::string&) { return true; };
  context.keptHere = {7};
  context.confine = [&](const FolderDescriptors&, std::span<const int> keep) {
    EXPECT_EQ(std::vector<int>(keep.begin(), keep.end()), std::vector<int>{7}) << "the terminal";
    ++opened.confinements;
  };
  context.startHelper = [](const HelperReading&) -> HelperMessages {
    ADD_FAILURE() << "a helper for mail on this machine's disks";
    return {};
  };
  std::unique_ptr<MessageSource> messages =
      openMessageSource("/var/mail/ann", countOnly, context, [](const StuckCall&) {});
  if (countOnly) {
    opened.count = messages->countRest();
  } else {
    MessageSummary summary;
    while (messages->next(summary)) opened.subjects.push_back(summary.subject);
  }
  EXPECT_EQ(messages->end(), ReadingEnd::complete);
  return opened;
}

class EveryStore : public testing::TestWithParam<StoreCase> {};

TEST_P(EveryStore, GivesItsMessagesAndConfinesRightBeforeTheFirstIsRead) {
  const StoreCase& c = GetParam();
  Opened report = openWith(c, false);
  EXPECT_EQ(report.subjects, c.subjects);
  EXPECT_EQ(report.confinements, c.reportConfines ? 1 : 0);
  Opened count = openWith(c, true);
  EXPECT_EQ(count.count, c.subjects.size());
  EXPECT_EQ(count.confinements, c.countConfines ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryStore, testing::ValuesIn(STORE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Mail not sure to answer goes to the helper, which is given the same
// opening to run there, keeping its own descriptors through confinement;
// this process then confines itself to the helper's pipe.
TEST(MailReading, MailThatMayGoSilentIsReadByTheHelperWithTheSameOpening) {
  for (bool countOnly : {false, true}) {
    StringSink sink;
    ConsoleStream report(sink);
    std::vector<int> keptThere;
    int confinedToPipe = -1;
    RunContext context{report, nullptr, nullptr, [](const std::string&) {
                         return MailStore(std::make_unique<MemoryMbox>(MBOX));
                       }};
    context.keptHere = {7};  // the terminal, which the helper does not hold
    context.confine = [&](const FolderDescriptors&, std::span<const int> keep) {
      keptThere.assign(keep.begin(), keep.end());
    };
    context.confineToHelper = [&](int input) { confinedToPipe = input; };
    context.startWatch = [](std::function<void()>) {
      ADD_FAILURE() << "a watch where the helper reads";
      return false;
    };
    HelperReading given;
    context.startHelper = [&](const HelperReading& reading) {
      given.mailPath = reading.mailPath;
      given.countOnly = reading.countOnly;
      const int keep[] = {5, 6};
      // As the helper runs it, in its own process.
      return HelperMessages{reading.openSource(HelperSide{nullptr, keep, nullptr}), 9};
    };
    std::unique_ptr<MessageSource> messages =
        openMessageSource("/net/mail/ann", countOnly, context, [](const StuckCall&) {});
    EXPECT_EQ(given.mailPath, "/net/mail/ann");
    EXPECT_EQ(given.countOnly, countOnly);
    EXPECT_EQ(keptThere, (std::vector<int>{5, 6}));
    EXPECT_EQ(confinedToPipe, 9);
    EXPECT_EQ(messages->countRest(), 2u);
  }
}

}  // namespace
