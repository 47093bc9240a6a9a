// A Maildir as the program reads it: which of its files count, and their
// header fields shown decoded and masked.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

void makeSubfolders(const TempFolder& maildir) {
  // The unqualified call is found through its std::filesystem::path argument.
  for (const char* sub : {"new", "cur", "tmp"}) create_directory(maildir.path() / sub);
}

// The subject goes in as raw header text, so a caller may pass encoded words or a folded line. The
// body starts with a Subject line of its own, which would show up if reading went on past the
// blank line.
std::string internetMessage(const std::string& subject) {
  return "Return-Path: <ann@mercury>\r\nDate: Mon, 21 Dec 2026 09:00:00 +0100\r\n"
         "From: =?iso-8859-2?q?=A3ucja?= <lucja@mercury>\r\nSubject: " +
         subject + "\r\n\r\nSubject: the body's\r\n";
}

// Two messages count: the plain one in new, and the one in cur whose flags FR lack S, for seen.
// The dot file, the messages flagged S or ST, the one still in tmp and the .CNM file beside the
// subfolders must all stay out.
TEST(MaildirFolder, CountsNewAndTheUnreadOfCurWithTheirFieldsDecoded) {
  TempFolder maildir;
  makeSubfolders(maildir);
  maildir.write("new/1766301234.M501P4242.mercury", internetMessage("=?utf-8?q?Caf=C3=A9?="));
  maildir.write("new/.1766301235.M1P1.mercury", internetMessage("hidden"));
  maildir.write("cur/1766300000.M1P1.mercury:2,S", internetMessage("seen"));
  maildir.write("cur/1766300001.M2P1.mercury:2,ST", internetMessage("trashed"));
  // Two encoded words on a folded line: the base64 one is "Unseen", and a4 in iso-8859-15 is the
  // euro sign. The fold between adjacent encoded words is dropped, so the two join without a
  // space.
  maildir.write("cur/1766300002.M3P1.mercury:2,FR",
                internetMessage("=?utf-8?b?VW5zZWVu?=\r\n =?iso-8859-15?q?=A4?="));
  maildir.write("tmp/1766301400.M9P1.mercury", internetMessage("being delivered"));
  maildir.message("old.CNM", "d", "a new-mail file", "f");
  // Naming the new subfolder must give the same report as naming the Maildir, the unread message
  // of cur included.
  for (const std::string& path : {maildir.str(), (maildir.path() / "new").string()}) {
    SCOPED_TRACE(path);
    Detached run = runDetached({path, "ann", "mercury"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
    std::string report = asReport(run.output);
    EXPECT_NE(report.find("\tSubject:\tCaf\xc3\xa9\n\tFrom:\t\t\xc5\x81ucja <lucja@mercury>\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\tSubject:\tUnseen\xe2\x82\xac\n"), std::string::npos) << report;
    EXPECT_EQ(count(report, "\tDate:\t\tMon, 21 Dec 2026 09:00:00 +0100\n"), 2u) << report;
    EXPECT_NE(report.find("  2" + SUMMARY_PROMPT), std::string::npos) << report;
    // The label before and the newline after make each match a whole subject, so "Unseen" does not
    // count as "seen".
    for (const char* absent :
         {"hidden", "seen", "trashed", "being delivered", "a new-mail file", "the body's"}) {
      EXPECT_EQ(report.find(std::string("\tSubject:\t") + absent + "\n"), std::string::npos)
          << absent << " in:\n"
          << report;
    }
  }
}

// Control characters a sender encoded reach the terminal only as "?".
TEST(MaildirFolder, EncodedControlCharactersAreMasked) {
  TempFolder maildir;
  makeSubfolders(maildir);
  // The escape and bell characters arrive in quoted-printable form, 9b is a control character in
  // iso-8859-2, and the base64 of the sender begins with an escape before "[31mAlarm". Each
  // becomes one "?" while the printable text around it stays.
  maildir.write("new/1",
                "Subject: =?utf-8?q?=1B]2;title=07=1B[2J?= =?iso-8859-2?q?=9B?=1m\n"
                "From: =?utf-8?b?G1szMW1BbGFybQ==?= <a@b>\n\n");
  Detached run = runDetached({"-c", "-d", maildir.str(), "ann", "mercury"});
  ASSERT_TRUE(run.finished);
  std::string report = asReport(run.output);
  EXPECT_NE(report.find("\tSubject:\t?]2;title??[2J?1m\n\tFrom:\t\t?[31mAlarm <a@b>\n"),
            std::string::npos)
      << report;
  // Searches the whole report, so an escape character outside the two fields fails too.
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
}

// Headers as real mailers write them read as their writers meant, in a
// UTF-8 locale.
TEST(MaildirFolder, HeadersReadAsTheirWritersMeant) {
  TempFolder maildir;
  makeSubfolders(maildir);
  struct Message {
    const char* name;
    std::string header;
    std::string subject;
    std::string from;
  };
  // In turn: a character whose bytes c5 and be are split between two encoded words, so they must
  // be joined before conversion; GB2312 and KOI8-R in base64; encoded words glued to plain text,
  // with 99 labelled ISO-8859-1 but read as the windows-1252 trademark sign; raw fc bytes with no
  // encoding; and a tab and a fold that each become one space.
  const Message messages[] = {
      {"1", "Subject: =?utf-8?q?omre=C5?= =?utf-8?q?=BEje?=\nFrom: a@b\n\n", "omre\xc5\xbeje",
       "a@b"},
      {"2", "Subject: =?GB2312?B?1tDOxA==?=\nFrom: =?koi8-r?b?8NLJ18XU?= <p@r>\n\n",
       "\xe4\xb8\xad\xe6\x96\x87", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 <p@r>"},
      {"3", "Subject: Parhelia=?ISO-8859-1?Q?=99?=\nFrom: David H=?ISO-8859-1?B?9g==?=hn <d@h>\n\n",
       "Parhelia\xe2\x84\xa2", "David H\xc3\xb6hn <d@h>"},
      {"4", "Subject: Yeni s\xfcr\xfcmde\nFrom: x@y\n\n", "Yeni s\xc3\xbcr\xc3\xbcmde", "x@y"},
      {"5", "Subject: Remove\tunnecessary\n\tsemicolons\nFrom: x@y\n\n",
       "Remove unnecessary semicolons", "x@y"},
  };
  for (const Message& m : messages) maildir.write(std::string("new/") + m.name, m.header);
  // The locale is set explicitly, so the UTF-8 values expected do not depend on the caller's
  // environment.
  Detached run =
      runDetached({"-c", "-d", maildir.str(), "ann", "mercury"}, 10000, "", {"LC_ALL=C.UTF-8"});
  ASSERT_TRUE(run.finished);
  std::string report = asReport(run.output);
  for (const Message& m : messages) {
    // Subject and sender are matched as one piece, which proves they belong to the same message.
    // The entry's number is left out, as the order is not checked here.
    EXPECT_NE(report.find("\tSubject:\t" + m.subject + "\n\tFrom:\t\t" + m.from + "\n"),
              std::string::npos)
        << m.name << " in:\n"
        << report;
  }
}

}  // namespace
