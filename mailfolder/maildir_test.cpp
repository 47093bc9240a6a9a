#include "mailfolder/maildir.h"

#include <gtest/gtest.h>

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

}  // namespace
