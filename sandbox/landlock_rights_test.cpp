// What each Landlock version takes away: every right from the version that
// brought it, none before.
#include "sandbox/landlock_rights.h"

#include <gtest/gtest.h>

namespace {

using namespace landlock;

// A right is known only by its field and its bit together, as the bits repeat: EXECUTE, BIND_TCP
// and SCOPE_ABSTRACT_UNIX_SOCKET are all 1 << 0 in different fields. The pointer to member says
// which field a row's bit is looked up in.
struct RightFrom {
  const char* name;
  std::uint64_t RulesetAttributes::*set;
  std::uint64_t right;
  long version;
};

// Needs a row for each right that rightsOf can handle: the expected masks are summed from these
// rows, so a right added there but not here fails the equality checks.
const RightFrom RIGHTS[] = {
    {"running files", &RulesetAttributes::handledAccessFs, EXECUTE, 1},
    {"writing files", &RulesetAttributes::handledAccessFs, WRITE_FILE, 1},
    {"reading files", &RulesetAttributes::handledAccessFs, READ_FILE, 1},
    {"reading folders", &RulesetAttributes::handledAccessFs, READ_DIR, 1},
    {"removing folders", &RulesetAttributes::handledAccessFs, REMOVE_DIR, 1},
    {"removing files", &RulesetAttributes::handledAccessFs, REMOVE_FILE, 1},
    {"making character devices", &RulesetAttributes::handledAccessFs, MAKE_CHAR, 1},
    {"making folders", &RulesetAttributes::handledAccessFs, MAKE_DIR, 1},
    {"making files", &RulesetAttributes::handledAccessFs, MAKE_REG, 1},
    {"making sockets", &RulesetAttributes::handledAccessFs, MAKE_SOCK, 1},
    {"making FIFOs", &RulesetAttributes::handledAccessFs, MAKE_FIFO, 1},
    {"making block devices", &RulesetAttributes::handledAccessFs, MAKE_BLOCK, 1},
    {"making symbolic links", &RulesetAttributes::handledAccessFs, MAKE_SYM, 1},
    {"links and renames across folders", &RulesetAttributes::handledAccessFs, REFER, 2},
    {"truncating", &RulesetAttributes::handledAccessFs, TRUNCATE, 3},
    {"binding TCP ports", &RulesetAttributes::handledAccessNet, BIND_TCP, 4},
    {"connecting over TCP", &RulesetAttributes::handledAccessNet, CONNECT_TCP, 4},
    {"requests on devices", &RulesetAttributes::handledAccessFs, IOCTL_DEV, 5},
    {"abstract local sockets", &RulesetAttributes::scoped, SCOPE_ABSTRACT_UNIX_SOCKET, 6},
    {"signals", &RulesetAttributes::scoped, SCOPE_SIGNAL, 6},
    {"connecting to named local sockets", &RulesetAttributes::handledAccessFs, RESOLVE_UNIX, 9},
};

// Runs past 9, the last version to bring a right, so that later versions are checked to keep all
// the earlier ones.
constexpr long NEWEST_KNOWN = 11;

// Without a system call filter, as a build without libseccomp confines.
TEST(LandlockRights, EachRightIsHandledFromItsVersionOn) {
  for (long version = 1; version <= NEWEST_KNOWN; ++version) {
    Rights rights = rightsOf(version, false);
    // The masks expected at this version, gathered from the rows it has reached. At version 4 fs
    // ends as bits 0 to 14 (0x7FFF), net as 3 and scoped as 0.
    std::uint64_t fs = 0, net = 0, scoped = 0;
    for (const RightFrom& r : RIGHTS) {
      bool handled = (rights.handled.*r.set & r.right) != 0;
      EXPECT_EQ(handled, version >= r.version) << r.name << " at version " << version;
      if (version < r.version) continue;
      if (r.set == &RulesetAttributes::handledAccessFs) fs |= r.right;
      if (r.set == &RulesetAttributes::handledAccessNet) net |= r.right;
      if (r.set == &RulesetAttributes::scoped) scoped |= r.right;
    }
    // Nothing beyond the table: a right the version does not know is refused
    // by the kernel as a whole ruleset.
    EXPECT_EQ(rights.handled.handledAccessFs, fs) << "version " << version;
    EXPECT_EQ(rights.handled.handledAccessNet, net) << "version " << version;
    EXPECT_EQ(rights.handled.scoped, scoped) << "version " << version;
  }
}

// With the filter refusing every way to truncate, Landlock leaves it alone:
// the rest is the same.
TEST(LandlockRights, TruncatingIsLeftToAFilterThatRefusesIt) {
  for (long version = 1; version <= NEWEST_KNOWN; ++version) {
    Rights alone = rightsOf(version, false);
    Rights withFilter = rightsOf(version, true);
    // Below version 3 there is no TRUNCATE bit to clear, so both masks must be equal; at version 3
    // they are 0x7FFF without the filter and 0x3FFF with it.
    EXPECT_EQ(withFilter.handled.handledAccessFs, alone.handled.handledAccessFs & ~TRUNCATE)
        << "version " << version;
    EXPECT_EQ(withFilter.handled.handledAccessNet, alone.handled.handledAccessNet);
    EXPECT_EQ(withFilter.handled.scoped, alone.handled.scoped);
  }
}

TEST(LandlockRights, TheKernelIsGivenOnlyTheFieldsItsVersionReads) {
  struct Case {
    long version;
    std::size_t size;
  };
  // Each field is 8 bytes, and the cases sit on both sides of each growth: 8 up to version 3, 16
  // from 4 when the network field joins, 24 from 6 with the scopes.
  for (Case c : {Case{1, 8}, Case{3, 8}, Case{4, 16}, Case{5, 16}, Case{6, 24}, Case{11, 24}}) {
    EXPECT_EQ(rightsOf(c.version, false).attributesSize, c.size) << "version " << c.version;
  }
}

TEST(LandlockRights, OnlyReadingIsGrantedAndEveryThreadFromVersion8) {
  for (long version = 1; version <= NEWEST_KNOWN; ++version) {
    Rights rights = rightsOf(version, true);
    // The same at each version, and both rights are among the first version's handled ones: the
    // kernel refuses a rule that grants a right its ruleset does not handle.
    EXPECT_EQ(rights.readBeneath, READ_FILE | READ_DIR) << "version " << version;
    // Versions 1 to 7 must get 0, because a kernel refuses the whole restrict call when it is
    // passed a flag it does not know.
    EXPECT_EQ(rights.restrictFlags, version >= 8 ? RESTRICT_SELF_TSYNC : 0u)
        << "version " << version;
  }
}

}  // namespace
