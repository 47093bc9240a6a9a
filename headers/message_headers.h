// Takes the date, subject and sender out of the header lines of one new-mail
// file. The format as read:
//   - a line ends at a line feed; carriage returns and Ctrl-Z bytes are
//     dropped wherever they stand; a NUL ends the usable text of its line;
//   - reading stops at the first line that starts with "X-" (with case),
//     which is not examined, or at the end of the file;
//   - "from:", "date sent:", "date:" and "subject:" are recognised at the
//     very start of a line with the case of A-Z ignored, and the value is the
//     line from VALUE_COLUMN on, whatever the label's length;
//   - the last matching line wins;
//   - of a line of LINE_BUFFER_SIZE - 1 characters or more only that many are
//     examined; the rest of it, up to its line feed, is passed over;
//   - raw 8-bit bytes of a value are made UTF-8 (headers/raw_text.h); TABs
//     are kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/tables.h"
#include "headers/message_file.h"

constexpr std::size_t LINE_BUFFER_SIZE = 254;
constexpr std::size_t VALUE_COLUMN = 15;

struct MessageSummary {
  std::string date;
  std::string subject;
  std::string from;

  bool operator==(const MessageSummary&) const = default;
};

// Reads a file's bytes as they come, block by block, holding one line at most.
class HeaderReader {
 public:
  explicit HeaderReader(MessageSummary& summary, Encoding fallback = Encoding::windows1252)
      : summary_(summary), fallback_(fallback) {}
  // Returns false once the stop line was met: nothing more is wanted.
  bool feed(std::string_view bytes);
  // The end of the file: a last line without a line feed is still examined.
  void finish();

 private:
  static constexpr std::size_t LONGEST_LINE = LINE_BUFFER_SIZE - 1;

  bool endLine();
  bool examine(std::string_view line);
  bool takeLineText(const char* from, const char* to);
  bool append(const char* from, const char* to);
  void setValue(std::string& value, std::string_view line);

  MessageSummary& summary_;
  Encoding fallback_;
  std::string scratch_;
  char line_[LONGEST_LINE] = {};
  std::size_t usable_ = 0;  // characters of this line before any NUL
  bool afterNul_ = false;   // a NUL ended the usable text; the line feed still ends the line
  bool skipping_ = false;   // passing over the rest of an overlong line
  bool stopped_ = false;
};

// Reads the header lines of an open new-mail (".CNM") file: `summary` becomes this file's
// values, empty where it has no such line. Its strings keep their storage
// from file to file.
void readNewMailHeaders(MessageFile& file, MessageSummary& summary,
                        Encoding fallback = Encoding::windows1252);
