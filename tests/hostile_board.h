// A helper that writes into the call board whatever it likes, as code run
// inside a helper by a crafted message could: the entries' fields set one by
// one, with no regard for the sequence count.
#pragma once

#include <cstdint>
#include <string>

#include "deadline/call_board.h"

struct HostileBoard {
  // One entry as the hostile helper leaves it.
  struct Write {
    std::uint32_t sequence = 0;
    std::uint8_t what = 0;
    std::uint64_t message = 0;  // n + 1 of a slot's message
    CallStamp began;
    std::uint16_t length = 0;  // may claim more than the name's room
    std::string name;
  };

  static void handing(CallBoard& board, const Write& write) { put(board.handing_, write); }
  static void slot(CallBoard& board, std::size_t n, const Write& write) {
    put(board.slots_[n % BOARD_SLOTS], write);
  }

 private:
  static void put(CallBoard::Entry& entry, const Write& write) {
    entry.what.store(write.what);
    entry.message.store(write.message);
    entry.began.store(write.began);
    for (std::size_t i = 0; i < write.name.size() && i < BOARD_NAME; ++i) {
      entry.name[i].store(write.name[i]);
    }
    entry.length.store(write.length);
    entry.sequence.store(write.sequence);
  }
};
