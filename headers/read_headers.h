// The one choice of header reader: by the format the folder's messages are
// written in.
#pragma once

#include "encoding/tables.h"
#include "headers/message_file.h"
#include "headers/message_headers.h"

// Reads the header of an open message in `format`: `summary` becomes its
// values, empty where it has none. Raw bytes that are not UTF-8 are read in
// `fallback`.
void readMessageHeaders(MessageFile& file, MessageSummary& summary, MessageFormat format,
                        Encoding fallback = Encoding::windows1252);
