// An mbox from anyone, and an MH folder's sequences: the reader must end,
// find the same messages wherever its reads and blocks end, find no more
// messages than the file has "From "s, and the sequences give
// ascending numbers, each once, no more than they may.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mailfolder/mbox_reader.h"
#include "mailfolder/mh.h"
#include "tests/test_doubles.h"

namespace {

std::vector<std::string> messagesOf(MboxFile& file, std::size_t block) {
  MboxReader reader(file, block);
  std::vector<std::string> found;
  std::string header;
  std::function<void(std::string_view)> take = [&](std::string_view bytes) {
    header.append(bytes);
  };
  bool isNew = false;
  while (reader.next(take, isNew)) {
    found.push_back((isNew ? "n" : "o") + header);
    header.clear();
  }
  return found;
}

// Every message starts with "From ": at a line's start, or where a believed
// Content-Length ends, which may be inside a line.
std::size_t fromsIn(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("From "); at != std::string_view::npos;
       at = text.find("From ", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  MemoryMbox whole(text);
  std::vector<std::string> wanted = messagesOf(whole, MBOX_BLOCK);
  if (wanted.size() > fromsIn(text)) std::abort();
  if (size > 1) {
    MemoryMbox cut(text);
    cut.edge = 1 + data[0] % (size - 1);
    if (messagesOf(cut, 64) != wanted) std::abort();
    // Grown since it was opened: read only as far as that size.
    MemoryMbox grown(text, cut.edge);
    if (messagesOf(grown, 64).size() > wanted.size() + 1) std::abort();
  }
  std::vector<std::uint32_t> numbers =
      messagesInSequences(text, unseenSequenceNames(text.substr(0, size / 2)));
  if (numbers.size() > MOST_IN_SEQUENCES) std::abort();
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i - 1] >= numbers[i]) std::abort();
  }
  return 0;
}
