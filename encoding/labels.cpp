/*
 * Looks up labels by trimming blanks, folding case into a stack buffer and searching the sorted
 * table. Names come straight from a second table, and both hold offsets into one shared text.
 */
#include "encoding/labels.h"

#include <algorithm>

#include "encoding/ascii.h"

namespace {

bool isLabelBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view textOf(const EncodingLabel& label) {
  return std::string_view(LABEL_TEXT + label.offset, label.length);
}

}  // namespace

std::optional<Encoding> encodingForLabel(std::string_view label) {
  while (!label.empty() && isLabelBlank(label.front())) label.remove_prefix(1);
  while (!label.empty() && isLabelBlank(label.back())) label.remove_suffix(1);
  // The longest label is far shorter; a longer one is none.
  char folded[64];
  if (label.empty() || label.size() > sizeof folded) return std::nullopt;
  std::transform(label.begin(), label.end(), folded, asciiLower);
  std::string_view wanted(folded, label.size());
  const EncodingLabel* end = LABELS + LABEL_COUNT;
  // The search needs LABELS in byte order and lower case. It gives the first label not below the
  // wanted one, so equality is still tested.
  const EncodingLabel* found =
      std::lower_bound(LABELS, end, wanted,
                       [](const EncodingLabel& l, std::string_view w) { return textOf(l) < w; });
  if (found == end || textOf(*found) != wanted) return std::nullopt;
  return found->encoding;
}

std::string_view encodingName(Encoding encoding) {
  // Indexed by the enum's value, so the table must keep the enum's order.
  return textOf(ENCODING_NAMES[static_cast<std::size_t>(encoding)]);
}
