/*
 * Wraps an opened folder, its messages or an mbox in objects that pass each call on to the real
 * one, with calls that may block bracketed by a begin and an end in the call record. The open
 * functions mark the opening itself and then wrap what came back; a wrapped folder in turn wraps
 * the messages it opens, but only while the thread's calls are being timed. Each wrapper owns the
 * object it forwards to and adds no behaviour of its own beyond the marking.
 */
#include "mailfolder/watched_folder.h"

#include "deadline/call_record.h"

namespace {

// Marks a call from its start to the end of the scope.
class Marked {
 public:
  // The end is recorded by the destructor, so a call that returns from the middle of a scope, or
  // throws, is still ended. `name` is null for calls that concern no single message.
  explicit Marked(FolderCall what, const std::string* name = nullptr) {
    CallRecord::beginCall(what, name);
  }
  Marked(const Marked&) = delete;
  Marked& operator=(const Marked&) = delete;
  ~Marked() { CallRecord::endCall(); }
};

class WatchedFile : public MessageFile {
 public:
  WatchedFile(std::unique_ptr<MessageFile> file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}
  WatchedFile(const WatchedFile&) = delete;
  WatchedFile& operator=(const WatchedFile&) = delete;
  ~WatchedFile() override {
    Marked call(FolderCall::closingMessage, &name_);
    // Closed here rather than left to the member's own destruction, which would come after the
    // body, when the mark has already ended. `name_` outlives the body, so the mark's pointer to
    // it holds throughout.
    file_.reset();
  }

  long read(char* buffer, std::size_t size) override {
    Marked call(FolderCall::reading, &name_);
    return file_->read(buffer, size);
  }

 private:
  std::unique_ptr<MessageFile> file_;
  std::string name_;
};

class WatchedFolder : public MailFolder {
 public:
  explicit WatchedFolder(std::unique_ptr<MailFolder> folder) : folder_(std::move(folder)) {}
  WatchedFolder(const WatchedFolder&) = delete;
  WatchedFolder& operator=(const WatchedFolder&) = delete;
  ~WatchedFolder() override {
    Marked call(FolderCall::closingFolder);
    folder_.reset();
  }

  bool nextMessage(std::string& name) override {
    Marked call(FolderCall::listing);
    return folder_->nextMessage(name);
  }

  // These are forwarded without a mark, so a call that blocks in one of them would not show in the
  // record.
  int descriptor() const override { return folder_->descriptor(); }
  FolderDescriptors descriptors() const override { return folder_->descriptors(); }
  MessageFormat format() const override { return folder_->format(); }
  bool readMailText() const override { return folder_->readMailText(); }
  void keepLinkedFiles() override { folder_->keepLinkedFiles(); }

  void closeSearch() override {
    Marked call(FolderCall::closingFolder);
    folder_->closeSearch();
  }

  std::unique_ptr<MessageFile> openMessage(const std::string& name) override {
    // Declared outside the block so that the mark covers the opening alone and has ended before
    // timing() is asked.
    std::unique_ptr<MessageFile> file;
    {
      Marked call(FolderCall::openingMessage, &name);
      file = folder_->openMessage(name);
    }
    // Until a watcher reads this thread's calls (and on readers, which have
    // none), the file's own calls need no marking. Timing starts only inside
    // a call on the folder, and a thread reads and closes each message it
    // opens before its next call there, so an unmarked file is never read
    // while a watcher runs.
    if (file == nullptr || !CallRecord::timing()) return file;
    return std::make_unique<WatchedFile>(std::move(file), name);
  }

 private:
  std::unique_ptr<MailFolder> folder_;
};

class WatchedMbox : public MboxFile {
 public:
  explicit WatchedMbox(std::unique_ptr<MboxFile> file) : file_(std::move(file)) {}
  WatchedMbox(const WatchedMbox&) = delete;
  WatchedMbox& operator=(const WatchedMbox&) = delete;
  ~WatchedMbox() override {
    Marked call(FolderCall::closingFolder);
    file_.reset();
  }

  std::uint64_t size() const override { return file_->size(); }
  int descriptor() const override { return file_->descriptor(); }
  void readingMessage(std::uint64_t number) override {
    // Kept for the reads that follow: readAt is given only an offset and cannot tell which message
    // it serves, so this has to be called before the first read of each message.
    name_.assign("message ").append(std::to_string(number));
    file_->readingMessage(number);
  }

  long readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    Marked call(FolderCall::reading, &name_);
    return file_->readAt(offset, buffer, size);
  }

 private:
  std::unique_ptr<MboxFile> file_;
  // The name that reads carry until readingMessage is first called.
  std::string name_ = "message 1";
};

}  // namespace

MailStore openWatchedStore(const std::function<MailStore(const std::string&)>& open,
                           const std::string& mailPath) {
  MailStore store;
  {
    Marked call(FolderCall::openingFolder);
    store = open(mailPath);
  }
  // Either part may be null and stays so: the wrappers use what they hold without a check, so a
  // null must not be wrapped.
  if (store.folder != nullptr)
    store.folder = std::make_unique<WatchedFolder>(std::move(store.folder));
  if (store.mbox != nullptr) store.mbox = std::make_unique<WatchedMbox>(std::move(store.mbox));
  return store;
}

std::unique_ptr<MailFolder> openWatchedFolder(
    const std::function<std::unique_ptr<MailFolder>(const std::string&)>& open,
    const std::string& mailPath) {
  std::unique_ptr<MailFolder> folder;
  {
    Marked call(FolderCall::openingFolder);
    folder = open(mailPath);
  }
  // Returned as null rather than wrapped, so the caller can still tell that the opening failed.
  if (folder == nullptr) return nullptr;
  return std::make_unique<WatchedFolder>(std::move(folder));
}
