#include "headers/read_headers.h"

#include "headers/internet_headers.h"

void readMessageHeaders(MessageFile& file, MessageSummary& summary, MessageFormat format) {
  if (format == MessageFormat::internet) {
    readInternetHeaders(file, summary);
  } else {
    readMessageHeaders(file, summary);
  }
}
