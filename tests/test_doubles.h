// Stand-ins for the program's outputs, message files and folders, for unit
// tests, fuzz targets and the benchmark.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/console_stream.h"
#include "console/keyboard.h"
#include "headers/message_file.h"
#include "mailfolder/mail_folder.h"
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

// Shut until opened, then open for good: what a stalled call waits on, and
// what a test waits on to know a call has begun.
class Latch {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  // False when `limit` passed first.
  template <class Duration>
  bool waitFor(Duration limit) {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, limit, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  bool isOpen() {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// The calls a check makes on a folder, in the order it makes them.
enum class ScriptedCall {
  listing,         // before the next name is given (or the end), `index` the next one's
  listed,          // once the name has been given
  openingMessage,  // before a message is opened
  reading,         // before each read of an opened message
  closingMessage,  // as an opened message is closed
  closingFolder,   // as the folder is closed (`index` 0)
};

// A folder as a script, the one stand-in for a MailFolder: the names it
// lists and each one's contents, and a cue run at each call before it
// answers, through which a test makes that call stall, fail or note what it
// sees. Opening and the cue may run on several threads at once.
class ScriptedFolder : public MailFolder {
 public:
  struct Message {
    std::string name;
    std::optional<std::string> bytes;  // nullopt: the file cannot be opened
  };
  // Made on each open of message `index`; nullopt: it cannot be opened.
  using Contents = std::function<std::optional<std::string>(std::size_t index)>;
  // Answers a call on message `index` (see ScriptedCall); false makes it fail:
  // the listing ends, the open gives nullptr, the read -1.
  using Cue = std::function<bool(ScriptedCall call, std::size_t index, const std::string& name)>;

  explicit ScriptedFolder(std::vector<Message> messages) : messages_(std::move(messages)) {
    for (std::size_t i = 0; i < messages_.size(); ++i) indexOf_.emplace(messages_[i].name, i);
  }
  // `count` messages named "0.CNM", "1.CNM" ..., each made by `contents`.
  ScriptedFolder(std::size_t count, Contents contents) : contents_(std::move(contents)) {
    for (std::size_t i = 0; i < count; ++i) {
      messages_.push_back({std::to_string(i) + ".CNM", std::nullopt});
      indexOf_.emplace(messages_.back().name, i);
    }
  }
  // Lists and opens as `real` does, the cue run at each of its calls but its
  // messages' own (`index` at an open: npos).
  explicit ScriptedFolder(std::unique_ptr<MailFolder> real) : real_(std::move(real)) {}
  ScriptedFolder(const ScriptedFolder&) = delete;
  ScriptedFolder& operator=(const ScriptedFolder&) = delete;
  ~ScriptedFolder() override { ask(ScriptedCall::closingFolder, 0, {}); }

  bool nextMessage(std::string& name) override {
    std::size_t at = listed_;
    if (!ask(ScriptedCall::listing, at, {})) return false;
    if (real_ != nullptr) {
      if (!real_->nextMessage(name)) return false;
    } else {
      if (at == messages_.size()) return false;
      name = messages_[at].name;
    }
    listed_ = at + 1;
    ask(ScriptedCall::listed, at, name);
    return true;
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    if (real_ != nullptr) {
      ++opened_;
      if (!ask(ScriptedCall::openingMessage, std::string::npos, name)) return nullptr;
      return real_->openMessage(name);
    }
    auto found = indexOf_.find(name);
    if (found == indexOf_.end()) return nullptr;
    std::size_t index = found->second;
    ++opened_;
    if (!ask(ScriptedCall::openingMessage, index, name)) return nullptr;
    std::optional<std::string> bytes = contents_ ? contents_(index) : messages_[index].bytes;
    if (!bytes) return nullptr;
    return std::make_unique<File>(*this, index, name, std::move(*bytes));
  }

  int descriptor() const override { return folderDescriptor; }
  MessageFormat format() const override { return messageFormat; }
  bool readMailText() const override { return readsMailText; }

  // Set before the folder is used.
  Cue cue;
  int folderDescriptor = -1;
  MessageFormat messageFormat = MessageFormat::newMail;
  bool readsMailText = false;

  // Names listed so far, and opens asked for (whether they worked or not).
  std::size_t listed() const { return listed_; }
  std::size_t opened() const { return opened_; }

 private:
  class File : public MessageFile {
   public:
    File(ScriptedFolder& folder, std::size_t index, std::string name, std::string bytes)
        : folder_(folder), index_(index), name_(std::move(name)), bytes_(std::move(bytes)) {}
    ~File() override { folder_.ask(ScriptedCall::closingMessage, index_, name_); }
    long read(char* buffer, std::size_t size) override {
      if (!folder_.ask(ScriptedCall::reading, index_, name_)) return -1;
      std::size_t n = bytes_.copy(buffer, size, at_);
      at_ += n;
      return static_cast<long>(n);
    }

   private:
    ScriptedFolder& folder_;
    std::size_t index_;
    std::string name_;
    std::string bytes_;
    std::size_t at_ = 0;
  };

  bool ask(ScriptedCall call, std::size_t index, const std::string& name) {
    return !cue || cue(call, index, name);
  }

  std::unique_ptr<MailFolder> real_;
  std::vector<Message> messages_;
  std::unordered_map<std::string, std::size_t> indexOf_;
  Contents contents_;
  std::atomic<std::size_t> listed_{0};
  std::atomic<std::size_t> opened_{0};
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
      return startBackgroundThread(std::move(work));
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
