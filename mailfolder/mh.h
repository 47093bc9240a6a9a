// What an MH folder's texts say about its new mail. The profile names the
// unseen sequences in its "Unseen-Sequence" component (several, separated
// by blanks); ".mh_sequences" holds one line per sequence, "NAME: 1 3-5 9",
// which may go on over folded lines (lines that start with a blank).
// Component names are compared with the case of A-Z ignored, sequence names
// as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The sequences that hold unseen messages: those the profile names, or
// "unseen" where it names none.
std::vector<std::string> unseenSequenceNames(std::string_view profile);

// The messages in any of `names`, in ascending order, each once. Ranges
// written backwards, numbers that do not fit and words that are no numbers
// are passed over, and so is what would take the numbers beyond
// MOST_IN_SEQUENCES: a line of a few bytes may not claim gigabytes.
std::vector<std::uint32_t> messagesInSequences(std::string_view sequences,
                                               const std::vector<std::string>& names);

constexpr std::size_t MOST_IN_SEQUENCES = 1000000;
