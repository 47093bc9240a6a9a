// EUC-KR (Windows' code page 949 in full).
#include "encoding/decoders.h"

void decodeEucKr(std::string_view bytes, std::string& out) {
  unsigned char lead = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (lead != 0) {
      unsigned char first = lead;
      lead = 0;
      char32_t point = 0;
      if (byte >= 0x41 && byte <= 0xFE) {
        // Each lead owns 190 cells, one for each trail from 0x41: B0 A1 gives 47 * 190 + 96 =
        // 9026, the cell of U+AC00. The size check keeps a high lead from reading past the table.
        std::size_t pointer = static_cast<std::size_t>(first - 0x81) * 190 + (byte - 0x41);
        point = pointer < EUC_KR_SIZE ? EUC_KR[pointer] : 0;
      }
      endPair(out, point, byte, i);
      continue;
    }
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else if (byte >= 0x81 && byte <= 0xFE) {
      lead = byte;
    } else {
      out.push_back(UNMAPPED);
    }
  }
  // A lead still pending here never met its trail.
  if (lead != 0) out.push_back(UNMAPPED);
}
