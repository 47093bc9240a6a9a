/*
 * Passes an open message to the reader for its format; whatever is not internet is read as new
 * mail.
 */
#include "headers/read_headers.h"

#include "headers/internet_headers.h"

void readMessageHeaders(MessageFile& file, MessageSummary& summary, MessageFormat format,
                        Encoding fallback) {
  if (format == MessageFormat::internet) {
    readInternetHeaders(file, summary, fallback);
  } else {
    readNewMailHeaders(file, summary, fallback);
  }
}
