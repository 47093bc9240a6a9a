// The program's two text streams. Writes are gathered into whole lines (or a
// prompt, or lines joined by line breaks) and passed on at every line end or
// explicit flush, so nothing is held back when the program waits for a key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/encode.h"

// Where a stream's bytes end up: a file descriptor, or a string in tests.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of `bytes`; returns false and sets `error` (an errno value) on failure.
  virtual bool write(std::string_view bytes, int& error) = 0;
};

class ConsoleStream {
 public:
  // `tie`, if given, is flushed before anything is written to this stream.
  explicit ConsoleStream(OutputSink& sink, ConsoleStream* tie = nullptr) : sink_(sink), tie_(tie) {}
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;
  ~ConsoleStream() { flush(); }

  ConsoleStream& text(std::string_view s) {
    if (tie_ != nullptr) tie_->flush();
    if (!failed_) pending_.append(s);
    return *this;
  }
  ConsoleStream& number(unsigned long n);
  // Text from outside the program, UTF-8: a control character other than TAB
  // could drive the terminal, so each one is written as "?": bytes 0x01-0x1F
  // and 0x7F, C1 controls (U+0080-U+009F) in well-formed UTF-8, and bytes
  // 0x80-0x9F outside well-formed UTF-8. Other bytes pass, so UTF-8 and 8-bit
  // text stay readable. Then, last, the text is written in the output
  // codeset, where that is not UTF-8.
  ConsoleStream& textMaskingControls(std::string_view s);
  // The codeset textMaskingControls writes in; UTF-8 until set. Other text
  // is written as it is given.
  void setOutputCodeset(const OutputCodeset& codeset) { codeset_ = codeset; }
  // A newline, then a flush.
  ConsoleStream& lineEnd();
  // A newline kept with what follows, so that several lines (an entry) go out
  // in one write at the next line end or flush.
  ConsoleStream& lineBreak();
  void flush();

  // After a failed write every later write is skipped.
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  // textMaskingControls' masking of pending_ from `start`, whose first
  // `printable` bytes need none.
  void maskControls(std::size_t start, std::size_t printable);

  OutputSink& sink_;
  ConsoleStream* tie_;
  std::string pending_;
  std::string converted_;
  OutputCodeset codeset_;
  bool failed_ = false;
  int error_ = 0;
};
