/*
 * Turns the text of a profile or of a sequences file into sequence names and message numbers,
 * working on strings alone. Both public functions walk their text with nextComponent, which keeps
 * its place in `at`, and split the values they want with words. For sequences, addWord then
 * appends the numbers as they come, duplicates included, and they are put in order once at the
 * end. What cannot be parsed is skipped without a report.
 */
#include "mailfolder/mh.h"

#include <algorithm>
#include <optional>

#include "encoding/ascii.h"
#include "headers/field_name.h"

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A component ("Name: value" and its folded lines), one at a time.
struct Component {
  std::string_view name;
  std::string value;  // the lines joined by a blank
};

// The next component of `text` from `at`; false at the end.
bool nextComponent(std::string_view text, std::size_t& at, Component& component) {
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // May land one past the end when the last line has no newline; the loops test `at` against the
    // size before reading there.
    at = end + 1;
    std::size_t colon = line.find(':');
    // A blank at the start here means a folded line with no component before it to continue.
    if (line.empty() || isAsciiBlank(line.front()) || colon == std::string_view::npos) continue;
    component.name = trimmed(line.substr(0, colon));
    component.value.assign(line.substr(colon + 1));
    // Takes in the folded lines with their own leading blank: "unseen: 1\n 5-6\n" gives the value
    // " 1  5-6", which words splits into "1" and "5-6".
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
      end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      component.value.append(" ").append(text.substr(at, end - at));
      at = end + 1;
    }
    return true;
  }
  return false;
}

// The words of `text` separated by blanks.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isAsciiBlank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !isAsciiBlank(text[end])) ++end;
    if (end > at) found.push_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

std::optional<std::uint32_t> numberOf(std::string_view digits) {
  // Nine digits reach 999999999 at most, so the sum below cannot overflow 32 bits.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0) return std::nullopt;  // messages are numbered from 1
  return value;
}

void addWord(std::string_view word, std::vector<std::uint32_t>& numbers) {
  std::size_t dash = word.find('-');
  std::optional<std::uint32_t> first = numberOf(word.substr(0, dash));
  if (dash == std::string_view::npos) {
    if (first && numbers.size() < MOST_IN_SEQUENCES) numbers.push_back(*first);
    return;
  }
  std::optional<std::uint32_t> last = numberOf(word.substr(dash + 1));
  // The backwards test comes before the subtraction, which would wrap round. 3-5 differs by 2 but
  // adds three numbers, hence >=: with room for just two it is dropped whole, not cut short.
  // Duplicates use up room too, as they are removed only later.
  if (!first || !last || *last < *first || *last - *first >= MOST_IN_SEQUENCES - numbers.size()) {
    return;
  }
  for (std::uint32_t n = *first; n <= *last; ++n) numbers.push_back(n);
}

}  // namespace

std::vector<std::string> unseenSequenceNames(std::string_view profile) {
  std::vector<std::string> names;
  std::size_t at = 0;
  Component component;
  while (nextComponent(profile, at, component)) {
    if (!sameFieldName(component.name, "unseen-sequence")) continue;
    for (std::string_view name : words(component.value)) names.emplace_back(name);
    // The first such component decides, even when it is empty.
    break;
  }
  if (names.empty()) names.emplace_back("unseen");
  return names;
}

std::vector<std::uint32_t> messagesInSequences(std::string_view sequences,
                                               const std::vector<std::string>& names) {
  std::vector<std::uint32_t> numbers;
  std::size_t at = 0;
  Component component;
  while (nextComponent(sequences, at, component)) {
    if (std::find(names.begin(), names.end(), component.name) == names.end()) continue;
    for (std::string_view word : words(component.value)) addWord(word, numbers);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}
