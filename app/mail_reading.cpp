#include "app/mail_reading.h"

#include <algorithm>
#include <utility>

#include "app/mbox_messages.h"
#include "helper/folder_helper.h"
#include "mailfolder/watched_folder.h"

namespace {

// An mbox at least this large has its bodies scanned by threads: a smaller
// one is read before they would have started.
constexpr std::uint64_t SCANNED_MBOX = std::uint64_t{8} << 20;
// Threads that scan besides the one that reads the headers: more only
// contend for the memory bus.
constexpr std::size_t MBOX_SCANNERS = 3;

// Where the mail is read: here, under the watch over this thread, or in a
// helper, whose calls go to the board the other process watches.
struct ReadingPlace {
  FolderWatch* watch = nullptr;
  CallBoard* board = nullptr;
  std::span<const int> keep;
  bool onLocalDisk = false;
  std::function<void(std::uint32_t)> listed;  // a helper's, for its folder's names
};

// The names a folder lists, each as empty values: a count opens no message.
class ListedNames : public MessageSource {
 public:
  explicit ListedNames(std::unique_ptr<MailFolder> folder) : folder_(std::move(folder)) {}

  bool hasNext() override {
    if (!listed_) listed_ = folder_ != nullptr && folder_->nextMessage(name_);
    return listed_;
  }
  bool next(MessageSummary& summary) override {
    if (!hasNext()) return false;
    listed_ = false;
    summary = MessageSummary{};
    return true;
  }
  std::uint64_t countRest() override {
    std::uint64_t count = listed_ ? 1 : 0;
    listed_ = false;
    while (folder_ != nullptr && folder_->nextMessage(name_)) ++count;
    return count;
  }
  ReadingEnd end() const override { return ReadingEnd::complete; }
  const std::optional<StuckCall>& stuck() const override { return none_; }

 private:
  std::unique_ptr<MailFolder> folder_;
  std::string name_;
  bool listed_ = false;
  std::optional<StuckCall> none_;
};

// Messages read in this process, with the watch over the calls: the watch
// was there before the mail was opened and goes after it is closed.
class WatchedSource : public MessageSource {
 public:
  explicit WatchedSource(std::unique_ptr<FolderWatch> watch) : watch_(std::move(watch)) {}
  void readFrom(std::unique_ptr<MessageSource> source) { source_ = std::move(source); }

  bool hasNext() override { return source_->hasNext(); }
  bool next(MessageSummary& summary) override { return source_->next(summary); }
  std::uint64_t countRest() override { return source_->countRest(); }
  ReadingEnd end() const override { return source_->end(); }
  const std::optional<StuckCall>& stuck() const override { return source_->stuck(); }

 private:
  std::unique_ptr<FolderWatch> watch_;
  std::unique_ptr<MessageSource> source_;
};

// The mail read where `place` says. The process confines itself right
// before the first message is read: an mbox once it is known to hold mail,
// a folder once its listing shows a message; a count that opens no message
// never, unless the folder's opening read text that strangers write.
std::unique_ptr<MessageSource> readMail(const std::string& mailPath, bool countOnly,
                                        RunContext& context, const ReadingPlace& place) {
  MailStore store = openWatchedStore(context.openStore, mailPath);
  bool inHelper = place.board != nullptr;
  const auto& confineHere = inHelper ? context.confineHelper : context.confine;
  auto confine = [&](const FolderDescriptors& mail) {
    if (confineHere) confineHere(mail, place.keep);
    if (place.watch != nullptr) place.watch->confineWatchingThread();
  };
  if (store.mbox != nullptr) {
    std::uint64_t size = store.mbox->size();
    auto messages = std::make_unique<MboxMessages>(std::move(store.mbox), !countOnly);
    messages->readRawBytesIn(context.readAhead.rawCharset);
    if (!messages->holdsMail()) return messages;
    // Here the mbox gets a rule of its own, as a folder would; a helper may
    // read nothing else, and is given it as one file.
    FolderDescriptors mail;
    if (inHelper) {
      mail.linkedFiles.push_back(messages->descriptor());
    } else {
      mail.folder = messages->descriptor();
    }
    confine(mail);
    // A large mbox on this machine's disks, where no read hangs, has its
    // bodies scanned by threads besides this one, which reads the headers.
    const ReadAheadPlan& plan = context.readAhead;
    if (place.onLocalDisk && !inHelper && size >= SCANNED_MBOX && plan.readers > 0) {
      std::size_t threads =
          std::min({std::max<std::size_t>(plan.cpus(), 1) - 1, plan.readers, MBOX_SCANNERS});
      if (threads > 0) messages->scanWith(threads, plan.startThread);
    }
    return messages;
  }
  FolderDescriptors folder = store.folder ? store.folder->descriptors() : FolderDescriptors{};
  if (countOnly) {
    bool readText = store.folder != nullptr && store.folder->readMailText();
    auto names = std::make_unique<ListedNames>(std::move(store.folder));
    if (readText && names->hasNext()) confine(folder);
    return names;
  }
  ReadAheadPlan plan = context.readAhead;
  if (inHelper) {
    return readFolderInHelper(std::move(store.folder), std::move(plan),
                              HelperSide{place.board, place.keep, place.listed},
                              context.confineHelper, context.confineThread);
  }
  plan.deadline = context.deadline;
  // A folder on this machine's disks answers or fails: this thread may read
  // ahead too.
  plan.helpWhileWaiting = plan.helpWhileWaiting || place.onLocalDisk;
  // Starts no reader yet: they come with the first message read.
  auto messages = std::make_unique<ReadAhead>(std::move(store.folder), std::move(plan));
  if (messages->hasNext()) confine(folder);
  return messages;
}

}  // namespace

std::unique_ptr<MessageSource> openMessageSource(const std::string& mailPath, bool countOnly,
                                                 RunContext& context,
                                                 std::function<void(const StuckCall&)> expire) {
  bool onLocalDisk = context.onLocalDisk && context.onLocalDisk(mailPath);
  // Mail whose file system may go silent is read by a helper process,
  // holding nothing of this one: this process then makes no call on it and
  // ends whatever its file system does.
  if (!onLocalDisk && context.startHelper) {
    HelperReading reading;
    reading.mailPath = mailPath;
    reading.deadline = context.deadline;
    reading.countOnly = countOnly;
    reading.openSource = [&context, &mailPath, countOnly](const HelperSide& side) {
      ReadingPlace place;
      place.board = side.board;
      place.keep = side.keep;
      place.listed = side.listed;
      return readMail(mailPath, countOnly, context, place);
    };
    HelperMessages handed = context.startHelper(reading);
    if (handed.source != nullptr) {
      if (context.confineToHelper) context.confineToHelper(handed.input);
      return std::move(handed.source);
    }
  }
  // A call stuck on this thread is seen from the watching thread. Mail on
  // this machine's disks answers or fails: it needs no watching thread until
  // a call may leave it.
  auto watch = std::make_unique<FolderWatch>(
      WatchPlan{context.deadline, context.startWatch, context.confineThread}, std::move(expire));
  if (!onLocalDisk) watch->startWatching();
  ReadingPlace place;
  place.watch = watch.get();
  place.keep = context.keptHere;
  place.onLocalDisk = onLocalDisk;
  auto watched = std::make_unique<WatchedSource>(std::move(watch));
  watched->readFrom(readMail(mailPath, countOnly, context, place));
  return watched;
}
