#pragma once
#include <array>
#include <cstdint>

namespace zk {

// One write operation's times from the datasheet, in microseconds: the wait it gives at
// 5 V and the longest over its supply range (the same where it gives one figure).
struct TWriteTime {
    int32_t At5VUs;
    int32_t MaxUs;
};

// A chip's serial programming times and its data-polling values. The programmer waits for
// a write at most MaxUs; it reads the written location until it holds the byte, which
// works for every byte but 0xFF and the chip's polling values.
struct TDeviceTimes {
    int32_t ResetUs;    // RESET low with SCK low before Programming Enable
    TWriteTime Flash;   // a flash byte or page write
    TWriteTime EEPROM;  // an EEPROM byte write
    TWriteTime Erase;   // chip erase
    TWriteTime Fuse;    // a lock or fuse write
    // What a read of the location being written gives: first P1, then P2.
    std::array<uint8_t, 2> FlashPoll;
    std::array<uint8_t, 2> EEPROMPoll;

    // Whether a byte written to that memory can be told from the polling values.
    static bool Pollable(uint8_t byte, const std::array<uint8_t, 2>& poll) {
        return byte != 0xFF && byte != poll[0] && byte != poll[1];
    }
};

// The times of the chip with this signature word (byte 1 + 256 x byte 2); an unknown chip
// gets the longest times of the table.
const TDeviceTimes& DeviceTimes(int32_t signatureWord);

} // namespace zk
