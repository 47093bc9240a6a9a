// What an MH profile and ".mh_sequences" say is unseen.
#include "mailfolder/mh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A component without a value falls back to "unseen" just as a missing one does, and a folded line
// at the very start continues nothing, so its name is not seen.
TEST(MhProfile, NamesTheUnseenSequencesOrUnseen) {
  struct Case {
    std::string profile;
    std::vector<std::string> names;
  } cases[] = {
      {"", {"unseen"}},
      {"Path: Mail\n", {"unseen"}},
      {"Path: Mail\nUnseen-Sequence: new\n", {"new"}},
      {"unseen-sequence:  new  fresh\n", {"new", "fresh"}},
      {"Unseen-Sequence: new\n\tfresh\nDraft-Folder: drafts\n", {"new", "fresh"}},
      {"Unseen-Sequence:\n", {"unseen"}},
      {" Unseen-Sequence: folded\n", {"unseen"}},
      {"Unseen-Sequence: first\nUnseen-Sequence: second\n", {"first"}},
      {"Unseen-Sequence: crlf\r\n", {"crlf"}},
  };
  for (const Case& c : cases) EXPECT_EQ(unseenSequenceNames(c.profile), c.names) << c.profile;
}

// In the line that yields only 10, 5-3 runs backwards, 0 is no message number, 7- and -2 lack one
// end, and 1-2-3 is split at its first dash, leaving "2-3", which is no number. 1-4000000000 fails
// on its ten-digit end, before the bound on the count is reached; the 3 on the second "unseen"
// line still counts, since lines of the same name add up.
TEST(MhSequences, GiveTheMessagesOfTheNamedSequencesInOrder) {
  const std::vector<std::string> unseen = {"unseen"};
  struct Case {
    std::string sequences;
    std::vector<std::string> names;
    std::vector<std::uint32_t> messages;
  } cases[] = {
      {"unseen: 1 3-5 9\n", unseen, {1, 3, 4, 5, 9}},
      {"cur: 7\nunseen: 9 2\n", unseen, {2, 9}},
      {"unseen: 4 2-3 3\n", unseen, {2, 3, 4}},
      {"unseen: 1\n 5-6\n\t8\nflagged: 2\n", unseen, {1, 5, 6, 8}},
      {"Unseen: 1\n", unseen, {}},
      {"unseen:\n", unseen, {}},
      {"unseen: 5-3 x 0 7- -2 1-2-3 10\n", unseen, {10}},
      {"unseen: 99999999999 4\n", unseen, {4}},
      {"unseen: 1 2\r\n", unseen, {1, 2}},
      {"new: 1 2\nfresh: 2 6\nunseen: 4\n", {"new", "fresh"}, {1, 2, 6}},
      {"unseen: 1-4000000000\nunseen: 3\n", unseen, {3}},
      {"", unseen, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messagesInSequences(c.sequences, c.names), c.messages) << c.sequences;
  }
}

}  // namespace
