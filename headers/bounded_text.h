// A value built up to a fixed size and cut there at a character boundary, so
// that a cut value ends where a character ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class BoundedText {
 public:
  // `out` is emptied and keeps its storage.
  BoundedText(std::string& out, std::size_t limit) : out_(out), limit_(limit) { out_.clear(); }

  bool full() const { return full_; }

  // Text taken as it stands: as much as fits, not cutting into what looks
  // like a UTF-8 sequence.
  void text(std::string_view bytes);

 private:
  std::string& out_;
  std::size_t limit_;
  bool full_ = false;
};
