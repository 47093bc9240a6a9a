// The header reader over messages held in memory: the cost per file apart
// from the system calls.
#include <benchmark/benchmark.h>

#include <string>

#include "headers/message_headers.h"
#include "tests/test_doubles.h"

namespace {

// Pads with spaces so the value starts at VALUE_COLUMN; a label longer than that would be cut by
// the resize.
std::string padded(std::string label, const std::string& value) {
  label.resize(VALUE_COLUMN, ' ');
  return label + value + "\r\n";
}

// Adds whole 54-byte lines until `size` is reached, so the result can run over: body(3000) gives
// 56 lines, 3024 bytes.
std::string body(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "the minutes of the budget meeting are attached below\r\n";
  return text;
}

const std::string TYPICAL = padded("Date:", "Mon, 21 Dec 2026 08:14:02 +0100") +
                            padded("From:", "Ada Lindqvist <ada@mercury.example>") +
                            padded("To:", "you@mercury.example") +
                            padded("Subject:", "Minutes of the Monday meeting") +
                            "X-Mailer: CNM Gateway 2.4\r\n\r\n" + body(3000);

// Unlike TYPICAL, has no To: or X-Mailer: line: the blank line follows Subject: directly.
const std::string NO_STOP_LINE = padded("Date:", "Mon, 21 Dec 2026 08:14:02 +0100") +
                                 padded("From:", "Ada Lindqvist <ada@mercury.example>") +
                                 padded("Subject:", "Minutes of the Monday meeting") + "\r\n" +
                                 body(4096);

void readAll(benchmark::State& state, const std::string& message) {
  for (auto _ : state) {
    // File and summary are made afresh in each pass, so none starts from the last one's state;
    // their construction is timed too.
    MemoryMessageFile file(message);
    MessageSummary summary;
    readNewMailHeaders(file, summary);
    benchmark::DoNotOptimize(summary);
  }
  state.SetItemsProcessed(state.iterations());
  // Counts the message's full size per pass, however much of it the reader asks for.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void typicalHeader(benchmark::State& state) {
  readAll(state, TYPICAL);
}
void noStopLine(benchmark::State& state) {
  readAll(state, NO_STOP_LINE);
}

BENCHMARK(typicalHeader);
BENCHMARK(noStopLine);

}  // namespace

BENCHMARK_MAIN();
