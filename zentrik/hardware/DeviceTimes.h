#pragma once
#include <cstdint>

namespace zk {

// The datasheets' minimum waits of serial programming, in microseconds. The programmer
// counts its waits in port accesses; these are their wall-clock floors, so a fast port
// never cuts a write short.
struct TDeviceTimes {
    int32_t ResetUs;    // RESET low with SCK low before Programming Enable
    int32_t FlashUs;    // a flash byte or page write
    int32_t EEPROMUs;   // an EEPROM byte write
    int32_t EraseUs;    // chip erase
    int32_t FuseUs;     // a lock or fuse write
};

// The times of the chip with this signature word (byte 1 + 256 x byte 2); an unknown chip
// gets the longest times of the table.
const TDeviceTimes& DeviceTimes(int32_t signatureWord);

} // namespace zk
