// Stand-ins for the program's outputs and message files, for unit tests,
// fuzz targets and the benchmark.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_stream.h"
#include "console/keyboard.h"
#include "headers/message_file.h"
#include "mailfolder/mbox_file.h"
#include "readahead/message_source.h"
#include "readahead/read_ahead.h"

// Collects everything written.
class StringSink : public OutputSink {
 public:
  bool write(std::string_view bytes, int&) override {
    written.append(bytes);
    return true;
  }
  std::string written;
};

// A message held in memory.
class MemoryMessageFile : public MessageFile {
 public:
  explicit MemoryMessageFile(std::string_view bytes) : bytes_(bytes) {}
  long read(char* buffer, std::size_t size) override {
    std::size_t n = bytes_.copy(buffer, size);
    bytes_.remove_prefix(n);
    ++reads;
    return static_cast<long>(n);
  }
  std::size_t unread() const { return bytes_.size(); }
  int reads = 0;

 private:
  std::string_view bytes_;
};

// An mbox held in memory, as a script: its size at open may differ from the
// bytes it holds (it grew since, or shrank: reads end where the bytes do),
// and no read crosses `edge`, so that a read ends at any byte wanted.
class MemoryMbox : public MboxFile {
 public:
  explicit MemoryMbox(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  MemoryMbox(std::string bytes, std::uint64_t sizeAtOpen)
      : bytes_(std::move(bytes)), size_(sizeAtOpen) {}
  std::uint64_t size() const override { return size_; }
  long readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    ++reads;
    if (offset >= bytes_.size()) return 0;
    if (offset < edge && offset + size > edge) size = static_cast<std::size_t>(edge - offset);
    std::size_t n = bytes_.copy(buffer, size, static_cast<std::size_t>(offset));
    return static_cast<long>(n);
  }
  std::uint64_t edge = 0;
  std::atomic<int> reads{0};  // threads that scan ranges read it too

 private:
  std::string bytes_;
  std::uint64_t size_;
};

// Answers each wait with the next scripted key (then Enter) and notes what
// the user saw at that moment.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys(const StringSink& screen, std::vector<int> keys)
      : screen_(screen), keys_(std::move(keys)) {}
  int readKey() override {
    shownAtWait.push_back(screen_.written);
    return next_ < keys_.size() ? keys_[next_++] : '\r';
  }
  std::vector<std::string> shownAtWait;

 private:
  const StringSink& screen_;
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

// Counts the readers a read-ahead starts, and starts them as the program does.
struct CountingStarter {
  std::size_t started = 0;
  ThreadStarter starter() {
    return [this](std::function<void()> work) {
      ++started;
      return startReaderThread(std::move(work));
    };
  }
};

// The fixed moment the check-run tests log in at, and the opening lines it
// gives for ann on mercury.
inline std::tm loginMoment() {
  std::tm time{};
  time.tm_year = 95;
  time.tm_mon = 6;
  time.tm_mday = 5;
  time.tm_wday = 3;
  time.tm_hour = 9;
  time.tm_min = 36;
  time.tm_sec = 10;
  return time;
}
inline const std::string FIXED_OPENING =
    "Retreiving NewMail information for ann on mercury\n"
    "Login time - Wed Jul  5 09:36:10 1995\n\n\n";

// A read-ahead with `readers` readers from the first message on, none held
// back for a small folder or for want of CPUs; 0 reads every message on the
// check's thread.
inline ReadAheadPlan forcedReaders(std::size_t readers, std::size_t window) {
  ReadAheadPlan plan;
  plan.readers = readers;
  plan.firstReaders = readers;
  plan.window = window;
  plan.startAbove = 0;
  plan.cpus = [] { return std::size_t{64}; };
  return plan;
}

// Messages another process hands over, as scripted: `count` summaries whose
// values are their numbers ("d1", "s1", "f1" ...), then the end, with `stuck`
// as the call given up on, whatever the end.
class ScriptedSource : public MessageSource {
 public:
  ScriptedSource(int count, ReadingEnd end, std::optional<StuckCall> stuck = std::nullopt)
      : count_(count), end_(end), stuck_(std::move(stuck)) {}
  bool hasNext() override { return given_ < count_; }
  bool next(MessageSummary& summary) override {
    if (given_ == count_) return false;
    std::string n = std::to_string(++given_);
    summary = {"d" + n, "s" + n, "f" + n};
    return true;
  }
  ReadingEnd end() const override { return given_ < count_ ? ReadingEnd::complete : end_; }
  const std::optional<StuckCall>& stuck() const override { return stuck_; }

 private:
  int count_;
  int given_ = 0;
  ReadingEnd end_;
  std::optional<StuckCall> stuck_;
};
