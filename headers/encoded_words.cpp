#include "headers/encoded_words.h"

#include <algorithm>
#include <optional>

#include "encoding/ascii.h"
#include "encoding/decode.h"
#include "encoding/labels.h"
#include "headers/bounded_text.h"

namespace {

bool isBlankRun(std::string_view s) {
  for (char c : s) {
    if (!isAsciiBlank(c)) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool decodeQ(std::string_view text, std::string& bytes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '_') {
      bytes.push_back(' ');
    } else if (c == '=') {
      if (i + 2 >= text.size()) return false;
      int high = hexValue(text[i + 1]);
      int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      bytes.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return true;
}

// Padding is optional, but only at the end and only as much as is missing;
// a lone sixth of a byte at the end is bad base64.
bool decodeB(std::string_view text, std::string& bytes) {
  std::size_t end = text.size();
  std::size_t padding = 0;
  while (end > 0 && text[end - 1] == '=' && padding < 2) {
    --end;
    ++padding;
  }
  if (padding > 0 && text.size() % 4 != 0) return false;
  if (end % 4 == 1) return false;
  unsigned buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end; ++i) {
    int value = base64Value(text[i]);
    if (value < 0) return false;
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
    }
  }
  return true;
}

// The encoded word at the start of `s`, which begins with "=?": its length,
// with its encoding, its decoded bytes appended to `bytes`; 0 when it is none
// that can be decoded, and `bytes` is as it was.
std::size_t takeWord(std::string_view s, Encoding& encoding, std::string& bytes) {
  std::size_t nameEnd = s.find('?', 2);
  if (nameEnd == std::string_view::npos || nameEnd == 2) return 0;
  std::string_view name = s.substr(2, nameEnd - 2);
  if (nameEnd + 2 >= s.size() || s[nameEnd + 2] != '?') return 0;
  char kind = s[nameEnd + 1];
  std::size_t textStart = nameEnd + 3;
  std::size_t textEnd = s.find('?', textStart);
  if (textEnd == std::string_view::npos || textEnd + 1 >= s.size() || s[textEnd + 1] != '=') {
    return 0;
  }
  std::string_view text = s.substr(textStart, textEnd - textStart);
  for (char c : name) {
    if (isAsciiBlank(c) || static_cast<unsigned char>(c) < 0x20) return 0;
  }
  for (char c : text) {
    if (isAsciiBlank(c) || static_cast<unsigned char>(c) < 0x20) return 0;
  }
  std::optional<Encoding> found = encodingForLabel(name.substr(0, name.find('*')));
  if (!found) return 0;
  encoding = *found;
  std::size_t before = bytes.size();
  bool decoded = false;
  if (kind == 'Q' || kind == 'q') decoded = decodeQ(text, bytes);
  if (kind == 'B' || kind == 'b') decoded = decodeB(text, bytes);
  if (!decoded) {
    bytes.resize(before);
    return 0;
  }
  return textEnd + 2;
}

bool endsAddressWord(char c) {
  return isAsciiBlank(c) || c == ',';
}

// Whether the word of plain text around [from, to) holds "@": it is an
// address, and what touches it too.
bool inAddressWord(std::string_view span, std::size_t from, std::size_t to) {
  while (from > 0 && !endsAddressWord(span[from - 1])) --from;
  while (to < span.size() && !endsAddressWord(span[to])) ++to;
  return span.substr(from, to - from).find('@') != std::string_view::npos;
}

// What a decoding writes with: the value, the fallback for raw text, and the
// scratch space its steps share.
struct Decoding {
  BoundedText& out;
  Encoding fallback;
  std::string bytes;      // the decoded bytes of the words waiting to be written
  std::string converted;  // their text, or raw text, as UTF-8
};

void writeWords(Encoding encoding, Decoding& d) {
  d.converted.clear();
  decodeToUtf8(encoding, d.bytes, d.converted);
  d.out.text(d.converted);
  d.bytes.clear();
}

// Decodes the words in `span` into the value. With `addresses`, a word in a
// bare address is left as written.
void decodeSpan(std::string_view span, bool addresses, Decoding& d) {
  std::size_t copied = 0;  // what is before this in the span is written
  std::size_t at = 0;
  bool waiting = false;  // words are waiting in d.bytes, of `waitingEncoding`
  Encoding waitingEncoding = Encoding::utf8;
  std::string& bytes = d.bytes;
  bytes.clear();
  while (!d.out.full()) {
    std::size_t start = span.find("=?", at);
    if (start == std::string_view::npos) break;
    Encoding encoding = Encoding::utf8;
    std::size_t held = bytes.size();
    std::size_t length = takeWord(span.substr(start), encoding, bytes);
    if (length > 0 && addresses && inAddressWord(span, start, start + length)) {
      bytes.resize(held);
      length = 0;
    }
    if (length == 0) {
      at = start + 1;
      continue;
    }
    std::string_view between = span.substr(copied, start - copied);
    bool adjacent = waiting && isBlankRun(between);
    if (!adjacent || encoding != waitingEncoding) {
      // The word's own bytes stay for the next batch.
      std::string word = bytes.substr(held);
      bytes.resize(held);
      if (waiting) writeWords(waitingEncoding, d);
      if (!adjacent) appendRawText(between, d.fallback, d.out, d.converted);
      bytes = std::move(word);
    }
    waiting = true;
    waitingEncoding = encoding;
    copied = at = start + length;
  }
  if (waiting) writeWords(waitingEncoding, d);
  appendRawText(span.substr(copied), d.fallback, d.out, d.converted);
}

// The parts of an address field: what a decoder may touch and what it may not.
enum class Part { plain, quoted, comment, address, mark };

struct Piece {
  Part part;
  std::size_t from;
  std::size_t to;
};

// Splits an address field into pieces one at a time: quoted strings and
// comments without their marks (a backslash escapes the next character in
// both), "<...>" whole, the marks themselves, and plain text between.
class AddressLexer {
 public:
  explicit AddressLexer(std::string_view raw) : raw_(raw) {}

  bool next(Piece& piece) {
    if (at_ >= raw_.size()) return false;
    std::size_t start = at_;
    if (inQuote_) {
      at_ = endOfQuoted(at_);
      inQuote_ = false;
      piece = {Part::quoted, start, at_};
      return true;
    }
    if (inComment_) {
      at_ = endOfComment(at_);
      inComment_ = false;
      piece = {Part::comment, start, at_};
      return true;
    }
    char c = raw_[at_];
    if (c == '"' || c == '(' || c == ')') {
      ++at_;
      inQuote_ = c == '"' && !closingQuote_;
      closingQuote_ = false;
      inComment_ = c == '(';
      piece = {Part::mark, start, at_};
      return true;
    }
    if (c == '<') {
      std::size_t close = raw_.find('>', at_);
      at_ = close == std::string_view::npos ? raw_.size() : close + 1;
      piece = {Part::address, start, at_};
      return true;
    }
    while (at_ < raw_.size() && raw_[at_] != '"' && raw_[at_] != '(' && raw_[at_] != '<') ++at_;
    piece = {Part::plain, start, at_};
    return true;
  }

 private:
  // Up to the closing quote, which the next piece is, as a mark.
  std::size_t endOfQuoted(std::size_t at) {
    while (at < raw_.size() && raw_[at] != '"') at += raw_[at] == '\\' ? 2U : 1U;
    if (at < raw_.size()) closingQuote_ = true;
    return std::min(at, raw_.size());
  }

  // Up to the parenthesis that closes the comment; nested ones are its text.
  std::size_t endOfComment(std::size_t at) {
    int depth = 1;
    while (at < raw_.size()) {
      char c = raw_[at];
      if (c == '\\') {
        at += 2;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      ++at;
    }
    return std::min(at, raw_.size());
  }

  std::string_view raw_;
  std::size_t at_ = 0;
  bool inQuote_ = false;
  bool closingQuote_ = false;
  bool inComment_ = false;
};

}  // namespace

void decodeText(std::string_view raw, std::string& out, std::size_t limit, Encoding fallback) {
  BoundedText text(out, limit);
  Decoding decoding{text, fallback, {}, {}};
  decodeSpan(raw, false, decoding);
}

void decodeAddressField(std::string_view raw, std::string& out, std::size_t limit,
                        Encoding fallback) {
  // Without "<...>" the field is a bare address with at most comments: only
  // those hold a name.
  bool hasAngleAddress = false;
  {
    AddressLexer lexer(raw);
    Piece piece{};
    while (lexer.next(piece)) hasAngleAddress = hasAngleAddress || piece.part == Part::address;
  }
  BoundedText text(out, limit);
  Decoding decoding{text, fallback, {}, {}};
  AddressLexer lexer(raw);
  Piece piece{};
  while (!text.full() && lexer.next(piece)) {
    std::string_view span = raw.substr(piece.from, piece.to - piece.from);
    if (piece.part == Part::comment || (hasAngleAddress && piece.part == Part::quoted)) {
      decodeSpan(span, false, decoding);
    } else if (hasAngleAddress && piece.part == Part::plain) {
      decodeSpan(span, true, decoding);
    } else {
      appendRawText(span, fallback, text, decoding.converted);
    }
  }
}
