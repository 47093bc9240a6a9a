// Takes the date, subject and sender out of the header of an Internet
// message (RFC 5322), the format of a Maildir's files. The format as read:
//   - the header ends at the first empty line (a line feed alone, or a
//     carriage return and a line feed); nothing after it is read;
//   - a line that starts with a blank or a TAB continues the field above it:
//     unfolding removes the line break only;
//   - field names are compared with the case of A-Z ignored; the value
//     starts after the colon with leading blanks dropped, and its line end is
//     removed;
//   - "Date", "Subject" and "From" give the three values; of a field that
//     appears twice the first counts;
//   - a value is held up to FIELD_LIMIT bytes and cut there; the encoded
//     words of Subject and From are decoded (headers/encoded_words.h), the
//     result cut at the same size;
//   - raw 8-bit bytes are made UTF-8 (headers/raw_text.h), and each TAB of a
//     value, a fold's included, is shown as one space.
// Control characters are left for the masking done when the values are
// written.
#pragma once

#include <cstddef>
#include <string_view>

#include "headers/message_headers.h"
#include "headers/raw_text.h"

// RFC 5322's limit on a line, which a field of one line cannot exceed.
constexpr std::size_t FIELD_LIMIT = 998;

// Reads a message's bytes as they come, block by block.
class InternetHeaderReader {
 public:
  explicit InternetHeaderReader(MessageSummary& summary, Encoding fallback = DEFAULT_FALLBACK)
      : summary_(summary), fallback_(fallback) {}
  // Returns false once the header has ended: nothing more is wanted.
  bool feed(std::string_view bytes);
  // Gives the summary its values, decoded; after the header's end or the
  // file's, whichever came first.
  void finish();

 private:
  enum class At { lineStart, carriageReturnFirst, name, value };
  static constexpr std::size_t FIELDS = 3;         // date, subject, from
  static constexpr std::size_t LONGEST_NAME = 16;  // "subject" and blanks before the colon

  void startName();
  void endName();
  void takeValue(const char* from, const char* to);
  void endLine();

  MessageSummary& summary_;
  Encoding fallback_;
  At at_ = At::lineStart;
  int field_ = -1;  // the field whose value the text goes to; -1: none wanted
  char name_[LONGEST_NAME] = {};
  std::size_t nameLength_ = 0;
  // This line names no wanted field: its name is too long, or it began with CR.
  bool notAField_ = false;
  bool seen_[FIELDS] = {};
  bool carriageReturnLast_ = false;   // this line's last byte kept is a carriage return
  char values_[FIELDS][FIELD_LIMIT];  // only the first lengths_ bytes are set
  std::size_t lengths_[FIELDS] = {};
  bool ended_ = false;
};

// Reads the header of an open Internet message: `summary` becomes its values,
// empty where it has no such field.
void readInternetHeaders(MessageFile& file, MessageSummary& summary,
                         Encoding fallback = DEFAULT_FALLBACK);
