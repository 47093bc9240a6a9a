#include "mailfolder/maildir.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(Maildir, AFileOfCurIsReadWhenFlaggedSeenOrTrashed) {
  struct Case {
    const char* name;
    bool read;
  };
  const Case cases[] = {
      {"1766301234.M501P4242.mercury:2,S", true},
      {"1766301234.M501P4242.mercury:2,T", true},
      {"1766301234.M501P4242.mercury:2,FRS", true},
      {"1766301234.M501P4242.mercury:2,DFT", true},
      {"1766301234.M501P4242.mercury:2,", false},
      {"1766301234.M501P4242.mercury:2,FR", false},
      {"1766301234.M501P4242.mercury:2,s", false},  // flags have case
      {"1766301234.M501P4242.mercury", false},      // moved before anyone looked
      {"1766301234.M501P4242.mercury:1,S", false},  // not the info of version 2
      {"1766301234.M501P4242.mercury!2,S", false},  // not this separator
      {"S.T.mercury:2,F", false},                   // the flags follow the info mark
      {"a:2,S:2,F", false},                         // the last info mark counts
  };
  for (const Case& c : cases) EXPECT_EQ(isFlaggedRead(c.name, ':'), c.read) << c.name;
  EXPECT_TRUE(isFlaggedRead("1766301234.M501P4242.mercury!2,S", '!'));
}

TEST(Maildir, APathNamingNewIsToldFromOthers) {
  EXPECT_TRUE(namesNewSubfolder("/home/ann/Maildir/new", "/"));
  EXPECT_TRUE(namesNewSubfolder("/home/ann/Maildir/new//", "/"));
  EXPECT_TRUE(namesNewSubfolder("new", "/"));
  EXPECT_TRUE(namesNewSubfolder("C:\\Mail\\new\\", "\\/"));
  EXPECT_FALSE(namesNewSubfolder("/home/ann/Maildir", "/"));
  EXPECT_FALSE(namesNewSubfolder("/home/ann/renew", "/"));
  EXPECT_FALSE(namesNewSubfolder("/home/ann/new.d", "/"));
  EXPECT_FALSE(namesNewSubfolder("/", "/"));
  EXPECT_FALSE(namesNewSubfolder("", "/"));
}

// Every path a Maildir's reading goes through, whichever of its folders the
// command line names.
TEST(Maildir, ItsPathsAreTheFolderItsNewAndItsCur) {
  using Paths = std::vector<std::string>;
  EXPECT_EQ(maildirPaths("/home/ann/Maildir", '/'),
            (Paths{"/home/ann/Maildir", "/home/ann/Maildir/new", "/home/ann/Maildir/cur"}));
  EXPECT_EQ(maildirPaths("/home/ann/Maildir/new", '/'),
            (Paths{"/home/ann/Maildir/new", "/home/ann/Maildir/new/new",
                   "/home/ann/Maildir/new/cur", "/home/ann/Maildir/new/../cur"}));
}

// A Maildir whose subfolders are lists: what each entry is, and which the
// rules asked about or opened.
class ListedMaildir : public Maildir {
 public:
  struct Entry {
    std::string file;
    bool regular;
  };
  ListedMaildir(char separator, std::string_view infoSeparators, std::vector<Entry> fresh,
                std::vector<Entry> current)
      : Maildir(separator, infoSeparators), entries_{std::move(fresh), std::move(current)} {}

  std::vector<std::string> told;    // entries whose kind was asked
  std::vector<std::string> opened;  // "new:<file>" or "cur:<file>"
  int searchesAfterEnd = 0;

 private:
  static int index(MaildirSubfolder subfolder) {
    return subfolder == MaildirSubfolder::fresh ? 0 : 1;
  }
  bool nextEntry(MaildirSubfolder subfolder, std::string& file) override {
    int i = index(subfolder);
    if (at_[i] > entries_[i].size()) ++searchesAfterEnd;
    if (at_[i] >= entries_[i].size()) {
      at_[i] = entries_[i].size() + 1;
      return false;
    }
    file = entries_[i][at_[i]++].file;
    return true;
  }
  bool lastEntryIsFile(MaildirSubfolder subfolder) override {
    int i = index(subfolder);
    const Entry& entry = entries_[i][at_[i] - 1];
    told.push_back(entry.file);
    return entry.regular;
  }
  std::unique_ptr<MessageFile> openEntry(MaildirSubfolder subfolder,
                                         const std::string& file) override {
    opened.push_back((index(subfolder) == 0 ? "new:" : "cur:") + file);
    return nullptr;
  }

  std::vector<Entry> entries_[2];
  std::size_t at_[2] = {0, 0};
};

std::vector<std::string> listAll(MailFolder& folder) {
  std::vector<std::string> names;
  std::string name;
  while (folder.nextMessage(name)) names.push_back(name);
  EXPECT_FALSE(folder.nextMessage(name));  // and stays ended
  return names;
}

// The same rules on every platform, only the separators differ: "new" before
// "cur", no name with a leading ".", no file of "cur" flagged read, nothing
// the platform does not call a regular file; and the platform is asked about
// an entry only once its name may be a message's.
TEST(Maildir, ListsNewThenTheUnreadOfCurOnEveryPlatform) {
  struct Case {
    char separator;
    const char* infoSeparators;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {'/', ":", {"new/a", "new/b!2,S", "cur/c:2,F", "cur/e!2,S"}},
      {'\\', ":!", {"new\\a", "new\\b!2,S", "cur\\c:2,F"}},
  };
  for (const Case& c : cases) {
    ListedMaildir maildir(
        c.separator, c.infoSeparators,
        {{"a", true}, {".hidden", true}, {"sub", false}, {"b!2,S", true}},
        {{"c:2,F", true}, {"d:2,S", true}, {"e!2,S", true}, {".f", true}, {"g", false}});
    EXPECT_EQ(listAll(maildir), c.listed) << c.infoSeparators;
    EXPECT_EQ(maildir.searchesAfterEnd, 0) << c.infoSeparators;
    std::vector<std::string> told = {"a", "sub", "b!2,S", "c:2,F"};
    if (c.listed.size() == 4) told.push_back("e!2,S");
    told.push_back("g");
    EXPECT_EQ(maildir.told, told) << c.infoSeparators;
  }
}

// Only a name as the listing hands them out is opened, in its subfolder;
// any other relative name, another platform's separator among them, is not.
TEST(Maildir, OpensOnlyNamesOfNewAndCur) {
  struct Case {
    char separator;
    std::vector<std::string> names;
    std::vector<std::string> opened;
  };
  const std::vector<std::string> names = {"new/a",  "cur/b",  "new\\c", "cur\\d", "tmp/e",
                                          "tmp\\f", "new/",   "new\\",  "new",    "g",
                                          "",       "newx/h", "./new/i"};
  const Case cases[] = {
      {'/', names, {"new:a", "cur:b"}},
      {'\\', names, {"new:c", "cur:d"}},
  };
  for (const Case& c : cases) {
    ListedMaildir maildir(c.separator, ":", {}, {});
    for (const std::string& name : c.names) EXPECT_EQ(maildir.openMessage(name), nullptr);
    EXPECT_EQ(maildir.opened, c.opened) << c.separator;
  }
}

}  // namespace
