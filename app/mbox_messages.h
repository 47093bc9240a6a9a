// The new messages of an mbox, as the check and the count take them: the
// file is read front to back on the calling thread, each message's header
// as it passes, and only the new ones are handed out.
#pragma once

#include <memory>
#include <optional>

#include "headers/message_headers.h"
#include "mailfolder/mbox_boundaries.h"
#include "mailfolder/mbox_file.h"
#include "mailfolder/mbox_reader.h"
#include "readahead/message_source.h"

class MboxMessages : public MessageSource {
 public:
  // `file` may not be null. Without `summaries` (a count) no header is
  // decoded: only what tells a new message from another is looked at.
  MboxMessages(std::shared_ptr<MboxFile> file, bool summaries, std::size_t block = MBOX_BLOCK);

  // Has the bodies scanned for the next message by up to `threads` threads
  // as well; in ranges of `range` bytes. Before the first message is taken.
  void scanWith(std::size_t threads, const ThreadStarter& start, std::uint64_t range = MBOX_RANGE);

  // What header bytes that are not UTF-8 are read in; windows-1252 unless
  // set. Before the first message is taken.
  void readRawBytesIn(Encoding charset) { rawCharset_ = charset; }

  // Whether the file holds mail at all; the first read of the file.
  bool holdsMail() { return reader_.holdsMail(); }
  int descriptor() const { return file_->descriptor(); }

  bool hasNext() override;
  bool next(MessageSummary& summary) override;
  std::uint64_t countRest() override;
  // A read that does not return is seen by the watch over this thread.
  ReadingEnd end() const override { return ReadingEnd::complete; }
  const std::optional<StuckCall>& stuck() const override { return none_; }

 private:
  // Reads on to the next new message; false at the file's end.
  bool findNext();

  std::shared_ptr<MboxFile> file_;
  std::unique_ptr<MboxBoundaries> boundaries_;
  MboxReader reader_;
  bool summaries_;
  Encoding rawCharset_ = Encoding::windows1252;
  MessageSummary pending_;
  bool hasPending_ = false;
  bool ended_ = false;
  std::optional<StuckCall> none_;
};
