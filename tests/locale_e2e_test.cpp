// The report in the codeset of the user's locale, as the environment names
// it: UTF-8 for the C locale and for one that cannot be loaded, the
// locale's codeset otherwise, "?" for what it lacks; the login and server
// names byte for byte. The locales are made here, with localedef, as a fresh
// machine lacks them: a locale that cannot be made fails the test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/pty_session.h"
#include "tests/temp_folder.h"

namespace {

// What `command` writes on standard output.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

struct MadeLocale {
  const char* name;     // as LC_ALL names it
  const char* source;   // localedef's -i
  const char* charmap;  // and -f
};

const MadeLocale LOCALES[] = {
    {"en_US.UTF-8", "en_US", "UTF-8"},
    {"en_US.ISO-8859-1", "en_US", "ISO-8859-1"},
    {"ru_RU.KOI8-R", "ru_RU", "KOI8-R"},
    // A UTF-8 locale whose name does not say so: it is loaded to be asked.
    {"en_US", "en_US", "UTF-8"},
};

class LocaleReport : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TempFolder;
    for (const MadeLocale& l : LOCALES) {
      std::string target = locales_->str() + "/" + l.name;
      // localedef warns, with status 1, about the standard's own sources:
      // whether the locale was made is asked of it afterwards (expectMade).
      int status = std::system(("localedef -c -i " + std::string(l.source) + " -f " + l.charmap +
                                " '" + target + "' >/dev/null 2>&1")
                                   .c_str());
      (void)status;
    }
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }

  // The environment that selects `name` from the made locales, and nothing
  // else of the caller's.
  static std::vector<std::string> selecting(const std::string& variable, const std::string& name) {
    std::vector<std::string> environment = {"LOCPATH=" + locales_->str(),
                                            "LC_ALL=", "LC_CTYPE=", "LANG="};
    environment.push_back(variable + "=" + name);
    return environment;
  }

  static void expectMade(const MadeLocale& l) {
    std::string charmap =
        outputOf("LOCPATH='" + locales_->str() + "' LC_ALL=" + l.name + " locale charmap");
    ASSERT_EQ(charmap, std::string(l.charmap) + "\n")
        << "the locale " << l.name << " could not be made (Debian: locales)";
  }

  static TempFolder* locales_;
};

TempFolder* LocaleReport::locales_ = nullptr;

TEST_F(LocaleReport, TheTestLocalesAreMade) {
  for (const MadeLocale& l : LOCALES) expectMade(l);
}

// The subject line of the one entry of a run with `environment`.
std::string subjectShown(const std::string& subject, const std::vector<std::string>& environment,
                         const std::vector<std::string>& options = {}) {
  TempFolder folder;
  folder.message("a.CNM", "d", subject, "f");
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {folder.str(), "ann", "mercury"});
  Detached run = runDetached(arguments, 10000, "", environment);
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  std::string report = asReport(run.output);
  std::size_t at = report.find("\tSubject:\t");
  if (at == std::string::npos) return "no subject in: " + report;
  at += 10;
  return report.substr(at, report.find('\n', at) - at);
}

// A subject in windows-1252 and one in UTF-8, with a control character each.
const std::string LATIN = "caf\xe9 \x93x\x94 \x1b[2J";
const std::string CYRILLIC =
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x82\xac \xc2\x9b";

TEST_F(LocaleReport, ValuesAreWrittenInTheLocalesCodeset) {
  struct Case {
    const char* variable;
    const char* locale;
    std::string latin;
    std::string cyrillic;
  };
  const std::string LATIN_UTF8 = "caf\xc3\xa9 \xe2\x80\x9cx\xe2\x80\x9d ?[2J";
  const Case cases[] = {
      {"LANG", "C", LATIN_UTF8, CYRILLIC.substr(0, CYRILLIC.size() - 2) + "?"},
      {"LC_ALL", "POSIX", LATIN_UTF8, CYRILLIC.substr(0, CYRILLIC.size() - 2) + "?"},
      {"LANG", "en_US.UTF-8", LATIN_UTF8, CYRILLIC.substr(0, CYRILLIC.size() - 2) + "?"},
      {"LANG", "en_US", LATIN_UTF8, CYRILLIC.substr(0, CYRILLIC.size() - 2) + "?"},
      {"LC_CTYPE", "en_US.ISO-8859-1", "caf\xe9 ?x? ?[2J", "?????? ? ?"},
      {"LANG", "ru_RU.KOI8-R", "caf? ?x? ?[2J", "\xf0\xd2\xc9\xd7\xc5\xd4 ? ?"},
      {"LC_ALL", "xx_NOWHERE.ISO-8859-1", LATIN_UTF8,
       CYRILLIC.substr(0, CYRILLIC.size() - 2) + "?"},
  };
  for (const MadeLocale& l : LOCALES) expectMade(l);
  for (const Case& c : cases) {
    EXPECT_EQ(subjectShown(LATIN, selecting(c.variable, c.locale)), c.latin) << c.locale;
    EXPECT_EQ(subjectShown(CYRILLIC, selecting(c.variable, c.locale)), c.cyrillic) << c.locale;
  }
}

// LC_ALL wins over LC_CTYPE, which wins over LANG.
TEST_F(LocaleReport, TheLocaleIsTheOneTheEnvironmentPutsFirst) {
  expectMade(LOCALES[1]);
  std::vector<std::string> environment = selecting("LANG", "ru_RU.KOI8-R");
  environment.push_back("LC_CTYPE=en_US.ISO-8859-1");
  EXPECT_EQ(subjectShown("\xe9", environment), "\xe9");
  environment.push_back("LC_ALL=en_US.UTF-8");
  EXPECT_EQ(subjectShown("\xe9", environment), "\xc3\xa9");
}

// Only the values are converted: the opening lines keep the names as given.
TEST_F(LocaleReport, TheLoginAndServerNamesStayByteForByte) {
  expectMade(LOCALES[2]);
  TempFolder folder;
  folder.message("a.CNM", "d", "s", "f");
  Detached run = runDetached({folder.str(), "\xe9ric", "m\xc3\xa9rcury"}, 10000, "",
                             selecting("LC_ALL", "ru_RU.KOI8-R"));
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(
      asReport(run.output)
          .starts_with(
              "Retreiving NewMail information for \xe9ric on m\xc3\xa9rcury\nLogin time - "))
      << run.output;
}

// --charset names what raw bytes that are not UTF-8 are read in.
TEST_F(LocaleReport, CharsetNamesTheFallbackForRawBytes) {
  const std::string koi8 = "\xf0\xd2\xc9\xd7\xc5\xd4";
  const std::vector<std::string> utf8 = selecting("LC_ALL", "C");
  EXPECT_EQ(subjectShown(koi8, utf8, {"--charset=koi8-r"}),
            "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  EXPECT_EQ(subjectShown(koi8, utf8, {"-d", "--charset=KOI8-R", "-f"}),
            "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  EXPECT_EQ(subjectShown(koi8, utf8), "\xc3\xb0\xc3\x92\xc3\x89\xc3\x97\xc3\x85\xc3\x94")
      << "windows-1252 unless told";

  // An mbox and an MH folder read their raw bytes in it too.
  TempFolder stores;
  stores.write("mbox", "From a@b Mon Dec 21 09:00:00 2026\nSubject: " + koi8 + "\n\nbody\n");
  std::filesystem::create_directory(stores.path() / "mh");
  stores.write("mh/.mh_sequences", "unseen: 1\n");
  stores.write("mh/1", "Subject: " + koi8 + "\n\nbody\n");
  for (const char* store : {"mbox", "mh"}) {
    Detached run = runDetached(
        {"-c", "-d", "-f", "--charset=koi8-r", (stores.path() / store).string(), "ann", "mercury"},
        10000, "", utf8);
    ASSERT_TRUE(run.finished) << store;
    EXPECT_NE(run.output.find("\tSubject:\t\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n"),
              std::string::npos)
        << store << ":\n"
        << run.output;
  }

  TempFolder folder;
  Detached run = runDetached({"--charset=klingon", folder.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(WEXITSTATUS(run.status), 255);
  EXPECT_NE(run.errors.find(" usage:  TARNIC  "), std::string::npos) << run.errors;
  EXPECT_EQ(run.output, "");

  folder.numbered(2);
  Detached count = runDetached({"--charset=gb2312", "--count", folder.str()});
  ASSERT_TRUE(count.finished);
  EXPECT_EQ(WEXITSTATUS(count.status), 0);
  EXPECT_EQ(count.output, "2\n");
}

// For a folder on this machine's disks the locale is loaded only when a
// value is to be shown. (Where a helper reads the folder, the report's
// process loads it before it confines itself, mail or not.) Here its
// LC_CTYPE is a FIFO, whose open waits for a writer that never comes: a run
// that loads it never ends, one that does not ends as usual.
TEST(LocaleLoading, OnlyWhenAValueIsToBeShown) {
  TempFolder locales;
  std::filesystem::create_directory(locales.path() / "xx_YY.KOI8-R");
  ASSERT_EQ(mkfifo((locales.path() / "xx_YY.KOI8-R" / "LC_CTYPE").c_str(), 0600), 0);
  const std::vector<std::string> environment = {"LOCPATH=" + locales.str(), "LC_ALL=xx_YY.KOI8-R"};
  TempFolder empty;
  TempFolder mail;
  mail.numbered(2);
  const std::vector<std::vector<std::string>> withoutValues = {
      {"--count", mail.str()},
      {"-h", empty.str(), "ann", "mercury"},
      {empty.str(), "ann", "mercury"},
      {"--help"},
  };
  for (const std::vector<std::string>& arguments : withoutValues) {
    Detached run = runDetached(arguments, 10000, "", environment);
    EXPECT_TRUE(run.finished) << arguments[0] << " " << arguments.back();
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << arguments[0];
  }
  // The same locale with mail to show: the run waits in the open, which
  // shows the locale is loaded and that this test would see it.
  Detached shown = runDetached({mail.str(), "ann", "mercury"}, 1000, "", environment);
  EXPECT_FALSE(shown.finished) << shown.output;
}

}  // namespace
