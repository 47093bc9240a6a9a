// The fields of an mbox message's header that say what it is to the reader
// rather than what it says: Status (R: read), X-Status (D: deleted) and
// Content-Length (the body's length in bytes). Of each the first field of
// that name counts, its name compared with the case of A-Z ignored; a field
// may be folded onto lines that start with a blank. The header is fed as it
// comes, in pieces of any size, without the empty line that ends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class MboxFields {
 public:
  void feed(std::string_view bytes);
  // Neither read nor deleted.
  bool isNew() const { return !read_ && !deleted_; }
  // The Content-Length, where the first such field holds digits only
  // (blanks aside) and fits; none otherwise.
  std::optional<std::uint64_t> contentLength() const;

 private:
  enum class Field : std::uint8_t { none, status, xStatus, contentLength };
  enum class At : std::uint8_t { lineStart, name, value };
  enum class Digits : std::uint8_t { before, in, after, invalid };
  static constexpr std::size_t LONGEST_NAME = 16;

  void endName();
  void takeValue(std::string_view text);

  At at_ = At::lineStart;
  Field field_ = Field::none;
  char name_[LONGEST_NAME] = {};
  std::size_t nameLength_ = 0;
  bool notAField_ = false;
  bool seenStatus_ = false;
  bool seenXStatus_ = false;
  bool seenLength_ = false;
  bool read_ = false;
  bool deleted_ = false;
  Digits digits_ = Digits::before;
  std::uint64_t length_ = 0;
};
