/*
 * Runs command lines through parseOptions and then takeArguments, which depends on the first: the
 * scan fills in the options and returns the index where the positional arguments start, and the
 * mode it set decides how many there must be. The table's rows each carry their own slash rule, so
 * their results do not depend on the platform the tests run on. The Usage tests catch what the
 * print functions write in a StringSink and compare it with a spelled-out text or with one
 * another.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "app/build_info.h"
#include "tests/test_doubles.h"

namespace {

// One command line and its outcome. A refused row still states its options, because the scan has
// set them before the arguments are counted; its positional member is not compared.
struct OptionCase {
  // Doubles as the test's name in GoogleTest, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  std::vector<const char*> arguments;  // after the program name
  // Passed to parseOptions in place of the native default, so one build tests both readings of a
  // leading slash.
  SlashOptions slash;
  // What takeArguments returns. An unknown charset is refused here too: the scan turns it into the
  // usage mode, for which takeArguments gives false.
  bool accepted;
  CheckOptions options;
  CheckArguments positional;
};

// Names the case in test output, rather than dumping its bytes.
void PrintTo(const OptionCase& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup, which searches the namespace of the type, here the global one. Moved inside, it would no
// longer be found and failures would show raw bytes. The one for OptionCase sits inside for the
// same reason, next to its type.
void PrintTo(const CheckOptions& o, std::ostream* out) {
  *out << "{date " << o.showDate << ", subject " << o.showSubject << ", from " << o.showFrom
       << ", hide " << o.hideWhenEmpty << ", continuous " << o.continuous << ", mode "
       << static_cast<int>(o.mode) << ", charset " << static_cast<int>(o.rawCharset) << "}";
}

void PrintTo(const CheckArguments& a, std::ostream* out) {
  *out << "{" << a.mailPath << ", " << a.loginName << ", " << a.serverName << "}";
}

namespace {

// The flags are the resulting settings, not the letters given: -d, -s and -f turn a true into
// false, -h and -c a false into true. So withDefaults(false, true, true, true) is the outcome of
// -d with -h.
CheckOptions withDefaults(bool date = true, bool subject = true, bool from = true,
                          bool hide = false, bool continuous = false) {
  // Filled by position, so the order must stay that of the members of CheckOptions; as all five
  // are bool, a swap would still compile. The mode and the charset keep their member defaults.
  return CheckOptions{date, subject, from, hide, continuous};
}

// Takes the options by value and returns the changed copy, so that expectations nest:
// charset(Encoding::gbk, inMode(COUNT)) differs from the defaults in both members.
CheckOptions inMode(RunMode mode, CheckOptions options = withDefaults()) {
  options.mode = mode;
  return options;
}

CheckOptions charset(Encoding encoding, CheckOptions options = withDefaults()) {
  options.rawCharset = encoding;
  return options;
}

constexpr auto KOI8_R = Encoding::koi8R;
constexpr auto USAGE = RunMode::usage;
constexpr auto COUNT = RunMode::count;
constexpr auto HELP = RunMode::help;
constexpr auto VERSION = RunMode::version;

// Under shortOnly "/" and "/d" are options while "/date" is a positional argument; under anyLength
// "/date" is an option as well and acts by its second character, like "-date".
constexpr auto SHORT = SlashOptions::shortOnly;
constexpr auto ANY = SlashOptions::anyLength;

// Traced through one row: in "-h --count -d f" the scan goes on past --count, so hide is set and
// date cleared, and it stops at index 4, the program name being 0. One argument is left, which the
// count mode accepts, with login and server empty. The slash rule can also change the number left:
// "/var/mail/new u s" has three positional arguments under SHORT, but under ANY the path becomes
// an option with the letter "v", which does nothing, and the two left are too few for the check.
const OptionCase OPTION_CASES[] = {
    {"none", {}, SHORT, false, withDefaults(), {}},
    {"plain", {"mail", "ann", "mercury"}, SHORT, true, withDefaults(), {"mail", "ann", "mercury"}},
    {"hideAndSlashDate",
     {"-h", "/d", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(false, true, true, true),
     {"f", "u", "s"}},
    {"everyLetter",
     {"-c", "-d", "-f", "-h", "-s", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(false, false, false, true, true),
     {"f", "u", "s"}},
    {"unknownLetter", {"-x", "f", "u", "s"}, SHORT, true, withDefaults(), {"f", "u", "s"}},
    {"bareDash", {"-", "f", "u", "s"}, SHORT, true, withDefaults(), {"f", "u", "s"}},
    {"bareSlash", {"/", "f", "u", "s"}, SHORT, true, withDefaults(), {"f", "u", "s"}},
    {"upperCaseIgnored", {"-D", "-H", "f", "u", "s"}, SHORT, true, withDefaults(), {"f", "u", "s"}},
    {"onlySecondCharacterCounts",
     {"-hd", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(true, true, true, true),
     {"f", "u", "s"}},
    {"wordOption", {"-date", "f", "u", "s"}, SHORT, true, withDefaults(false), {"f", "u", "s"}},
    {"extraArgument", {"f", "u", "s", "extra"}, SHORT, false, withDefaults(), {}},
    {"twoLeft", {"-d", "f", "u"}, SHORT, false, withDefaults(false), {}},
    {"oneLeft", {"f"}, SHORT, false, withDefaults(), {}},
    {"optionAfterPositional", {"f", "u", "-d"}, SHORT, true, withDefaults(), {"f", "u", "-d"}},
    {"absolutePathIsPositional",
     {"/var/mail/new", "u", "s"},
     SHORT,
     true,
     withDefaults(),
     {"/var/mail/new", "u", "s"}},
    {"longSlashIsOptionWhereNative",
     {"/date", "f", "u", "s"},
     ANY,
     true,
     withDefaults(false),
     {"f", "u", "s"}},
    {"absolutePathAsOptionWhereNative",
     {"/var/mail/new", "u", "s"},
     ANY,
     false,
     withDefaults(),
     {}},
    {"emptyArgumentIsPositional", {"", "u", "s"}, SHORT, true, withDefaults(), {"", "u", "s"}},
    // The long options: whole spellings only, and only before the first
    // positional argument.
    {"countWithTheFolderAlone", {"--count", "f"}, SHORT, true, inMode(COUNT), {"f", "", ""}},
    {"countWithThreeArguments",
     {"--count", "f", "u", "s"},
     SHORT,
     true,
     inMode(COUNT),
     {"f", "u", "s"}},
    {"countWithNoArgument", {"--count"}, SHORT, false, inMode(COUNT), {}},
    {"countWithTwoArguments", {"--count", "f", "u"}, SHORT, false, inMode(COUNT), {}},
    {"countWithFourArguments", {"--count", "f", "u", "s", "x"}, SHORT, false, inMode(COUNT), {}},
    {"countAmongOtherOptions",
     {"-h", "--count", "-d", "f"},
     SHORT,
     true,
     inMode(COUNT, withDefaults(false, true, true, true)),
     {"f", "", ""}},
    {"countGivenTwice", {"--count", "--count", "f"}, SHORT, true, inMode(COUNT), {"f", "", ""}},
    {"countAfterAPositional",
     {"f", "u", "--count"},
     SHORT,
     true,
     withDefaults(),
     {"f", "u", "--count"}},
    {"countWhereSlashIsNative", {"--count", "f"}, ANY, true, inMode(COUNT), {"f", "", ""}},
    {"helpAlone", {"--help"}, SHORT, true, inMode(HELP), {}},
    {"helpOverCountAndOptions",
     {"-d", "--count", "--help", "-x", "f", "u"},
     SHORT,
     true,
     inMode(HELP, withDefaults(false)),
     {}},
    {"helpBeforeVersion", {"--help", "--version", "f", "u", "s"}, SHORT, true, inMode(HELP), {}},
    {"versionBeforeHelp", {"--version", "--help"}, SHORT, true, inMode(VERSION), {}},
    {"versionOverALaterCount",
     {"-c", "--version", "--count", "f", "u", "s", "x"},
     SHORT,
     true,
     inMode(VERSION, withDefaults(true, true, true, false, true)),
     {}},
    {"helpAfterPositionals",
     {"x", "y", "--help"},
     SHORT,
     true,
     withDefaults(),
     {"x", "y", "--help"}},
    {"versionAfterAPositional", {"f", "--version"}, SHORT, false, withDefaults(), {}},
    // Anything else that starts with "--" has the letter "-", which does nothing.
    {"counterDoesNothing",
     {"--counter", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(),
     {"f", "u", "s"}},
    {"dashDashXDoesNothing", {"--x", "f", "u", "s"}, SHORT, true, withDefaults(), {"f", "u", "s"}},
    {"bareDoubleDashDoesNothing",
     {"--", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(),
     {"f", "u", "s"}},
    {"upperCaseLongDoesNothing", {"--COUNT", "f"}, SHORT, false, withDefaults(), {}},
    {"oneDashCountIsC",
     {"-count", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(true, true, true, false, true),
     {"f", "u", "s"}},
    {"slashCountIsAPath", {"/count", "f"}, SHORT, false, withDefaults(), {}},
    {"slashCountIsCWhereNative",
     {"/count", "f", "u", "s"},
     ANY,
     true,
     withDefaults(true, true, true, false, true),
     {"f", "u", "s"}},
    {"slashSlashCountIsNoLongOption", {"//count", "f"}, ANY, false, withDefaults(), {}},
    // "--charset=NAME" takes any label of the built-in encodings, before or
    // after the short options and with "--count"; another name is the usage.
    {"charset", {"--charset=koi8-r", "f", "u", "s"}, SHORT, true, charset(KOI8_R), {"f", "u", "s"}},
    {"charsetAfterShortOptions",
     {"-c", "--charset=KOI8-R", "f", "u", "s"},
     SHORT,
     true,
     charset(KOI8_R, withDefaults(true, true, true, false, true)),
     {"f", "u", "s"}},
    {"charsetWithCount",
     {"--count", "--charset=gb2312", "f"},
     SHORT,
     true,
     charset(Encoding::gbk, inMode(COUNT)),
     {"f", "", ""}},
    {"charsetLastGivenCounts",
     {"--charset=latin2", "--charset=big5", "f", "u", "s"},
     SHORT,
     true,
     charset(Encoding::big5),
     {"f", "u", "s"}},
    {"charsetUnknown", {"--charset=klingon", "f", "u", "s"}, SHORT, false, inMode(USAGE), {}},
    {"charsetUnknownOverCount",
     {"--charset=klingon", "--count", "f"},
     SHORT,
     false,
     inMode(USAGE),
     {}},
    {"countThenCharsetUnknown", {"--count", "--charset=", "f"}, SHORT, false, inMode(USAGE), {}},
    {"charsetWithoutName", {"--charset", "f", "u", "s"}, SHORT, false, inMode(USAGE), {}},
    {"helpOverCharsetUnknown", {"--charset=x", "--help"}, SHORT, true, inMode(HELP), {}},
    {"charsetAfterAPositional",
     {"f", "u", "--charset=koi8-r"},
     SHORT,
     true,
     withDefaults(),
     {"f", "u", "--charset=koi8-r"}},
    {"charsetLookalikeDoesNothing",
     {"--charsets=koi8-r", "f", "u", "s"},
     SHORT,
     true,
     withDefaults(),
     {"f", "u", "s"}},
};

class OptionScan : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionScan, SetsOptionsAndArguments) {
  const OptionCase& c = GetParam();
  // The program name fills index 0, which the scan passes over. Unlike the argv of main, this
  // vector has no null pointer after its last element, so argc alone marks the end.
  std::vector<const char*> argv{"tarnic"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  CheckOptions options;
  CheckArguments arguments;
  int argc = static_cast<int>(argv.size());
  // Must come before takeArguments, which needs both the index returned here and the mode stored
  // in options.
  int first = parseOptions(argc, argv.data(), options, c.slash);
  EXPECT_EQ(takeArguments(argc, argv.data(), first, options.mode, arguments), c.accepted);
  // Compared for refused rows too: twoLeft expects the date to be off although its two arguments
  // are not enough.
  EXPECT_EQ(options, c.options);
  if (c.accepted) {
    EXPECT_EQ(arguments, c.positional);
  }
}

// The last argument names each instance after its row, as in
// Table/OptionScan.SetsOptionsAndArguments/plain, so a single row can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Table, OptionScan, testing::ValuesIn(OPTION_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// A plain TEST that does not use the fixture class. The suites stay apart because the table's
// instances carry the prefix "Table/".
TEST(OptionScan, LongArgumentsAreHeldWhole) {
  std::string path(4000, 'p');
  std::string login(300, 'l');
  const char* argv[] = {"tarnic", path.c_str(), login.c_str(), "s"};
  CheckOptions options;
  CheckArguments arguments;
  // The order in which these arguments are evaluated is unspecified, but with no option on the
  // line the mode is check both before and after the scan.
  ASSERT_TRUE(takeArguments(4, argv, parseOptions(4, argv, options), options.mode, arguments));
  EXPECT_EQ(arguments.mailPath, path);
  EXPECT_EQ(arguments.loginName, login);
}

TEST(Usage, IsTheFullTextWithTheBuildMoment) {
  StringSink sink;
  {
    // The inner block destroys the stream before sink.written is read, so anything it may hold
    // until then is compared too.
    ConsoleStream errorStream(sink);
    printUsage(errorStream);
  }
  // Uses the same build functions as the printed text, so the comparison holds for any build
  // moment but cannot notice a malformed one; the two patterns below check the form.
  std::string expected = "TARNIC; Velmoran; v0.91(beta); " + buildDate() + " " + buildTime() +
                         "\n"
                         "Lists the new mail waiting in a new-mail folder, then waits for a key.\n"
                         "\n"
                         " usage:  TARNIC  [-options] <mailpath> <loginname> <server>\n"
                         "\n"
                         "\toptions:\th = hide (no output if no new mail) (default=OFF)\n"
                         "\t\t\td = don't show date (default=ON)\n"
                         "\t\t\ts = don't show subject (default=ON)\n"
                         "\t\t\tf = don't show who the message is from (default=ON)\n"
                         "\t\t\tc = continuous output (default=OFF)\n"
                         "\n"
                         "\tNote: options are case-sensitive\n"
                         "\n";
  EXPECT_EQ(sink.written, expected);
  // The day needs two digits: "Jan 05 2000" matches, a day padded with a space does not.
  EXPECT_TRUE(std::regex_match(buildDate(), std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                                                       "Nov|Dec) [0-3][0-9] [0-9]{4}")))
      << buildDate();
  EXPECT_TRUE(std::regex_match(buildTime(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << buildTime();
}

// What `print` writes.
std::string printed(void (*print)(ConsoleStream&)) {
  // Declared outside the block because it has to outlive the stream that writes to it.
  StringSink sink;
  {
    ConsoleStream stream(sink);
    print(stream);
  }
  return sink.written;
}

TEST(Usage, HelpIsTheUsageTextThenALineForEachLongOption) {
  std::string usage = printed(printUsage);
  std::string help = printed(printHelp);
  // Has to stop the test on failure: with a help text shorter than the usage text, the substr
  // below would throw.
  ASSERT_TRUE(help.starts_with(usage)) << help;
  std::string rest = help.substr(usage.size());
  // The tabs on both sides match an option only in its own column, not where a description
  // mentions it.
  for (const char* option : {"\t--count\t", "\t--charset=NAME\t", "\t--help\t", "\t--version\t"}) {
    EXPECT_NE(rest.find(option), std::string::npos) << option << " in:\n" << rest;
  }
  EXPECT_TRUE(rest.ends_with(".\n\n")) << rest;
}

TEST(Usage, VersionIsTheFirstLineAlone) {
  std::string usage = printed(printUsage);
  // The + 1 keeps the line end, which the version text must therefore have as well.
  EXPECT_EQ(printed(printVersion), usage.substr(0, usage.find('\n') + 1));
}

}  // namespace
