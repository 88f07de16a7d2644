#include "DeviceTimes.h"

namespace zk {

namespace {

struct TTimesRow {
    int32_t Word;
    TDeviceTimes Times;
};

constexpr int32_t kReset = 20000;

// tWD_FLASH, tWD_EEPROM, tWD_ERASE and tWD_FUSE (tWD_LOCK where a chip has no fuses) at 5 V
// and at the lowest supply voltage, and the data-polling values of flash and EEPROM.
constexpr std::array<TTimesRow, 19> kRows{{
    {0x0190, {kReset, {4000, 9000}, {4000, 9000}, {20000, 20000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}},   // AT90S1200
    {0x0191, {kReset, {4000, 9000}, {4000, 9000}, {20000, 20000}, {9000, 9000}, {0x7F, 0x7F}, {0x80, 0x7F}}},    // AT90S2313
    {0x0291, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}}, // AT90S2323
    {0x0391, {kReset, {9000, 20000}, {9000, 20000}, {18000, 18000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}}, // AT90S2343
    {0x0591, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}}, // AT90S2333
    {0x0392, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}}, // AT90S4433
    {0x0192, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 9000}, {0x7F, 0x7F}, {0x80, 0x7F}}},  // AT90S4414
    {0x0193, {kReset, {4000, 9000}, {4000, 9000}, {20000, 20000}, {9000, 9000}, {0x7F, 0x7F}, {0x80, 0x7F}}},    // AT90S8515
    {0x0292, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}}, // AT90S4434
    {0x0393, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 9000}, {0xFF, 0xFF}, {0x00, 0xFF}}},  // AT90S8535
    {0x0590, {kReset, {4500, 20000}, {9000, 20000}, {20000, 20000}, {9000, 9000}, {0xFF, 0xFF}, {0xFF, 0xFF}}},  // ATtiny12
    {0x0690, {kReset, {4100, 4100}, {8200, 8200}, {8200, 8200}, {9000, 9000}, {0xFF, 0xFF}, {0xFF, 0xFF}}},      // ATtiny15
    {0x0691, {kReset, {9000, 20000}, {9000, 20000}, {20000, 20000}, {9000, 20000}, {0xFF, 0xFF}, {0x00, 0xFF}}}, // ATtiny22
    {0x0194, {kReset, {14000, 14000}, {3400, 3400}, {28000, 28000}, {2000, 2000}, {0xFF, 0xFF}, {0xFF, 0xFF}}},  // ATmega161
    {0x0294, {kReset, {16000, 16000}, {4000, 4000}, {32000, 32000}, {2000, 2000}, {0xFF, 0xFF}, {0xFF, 0xFF}}},  // ATmega163
    {0x0197, {kReset, {22000, 56000}, {4000, 9000}, {112000, 112000}, {9000, 9000}, {0xFF, 0xFF}, {0x80, 0x7F}}}, // ATmega103
    {0x0196, {kReset, {22000, 56000}, {4000, 9000}, {112000, 112000}, {9000, 9000}, {0xFF, 0xFF}, {0x80, 0x7F}}}, // ATmega603
    {0x0297, {kReset, {4500, 4500}, {9000, 9000}, {9000, 9000}, {9000, 9000}, {0xFF, 0xFF}, {0xFF, 0xFF}}},      // ATmega128
    {0x0195, {kReset, {16000, 16000}, {4000, 4000}, {32000, 32000}, {2000, 2000}, {0xFF, 0xFF}, {0xFF, 0xFF}}},  // ATmega323
}};

constexpr TDeviceTimes kLongest{kReset, {56000, 56000}, {20000, 20000}, {112000, 112000}, {20000, 20000},
                                {0xFF, 0xFF}, {0xFF, 0xFF}};

} // namespace

const TDeviceTimes& DeviceTimes(int32_t signatureWord) {
    for (const TTimesRow& row : kRows)
        if (row.Word == signatureWord) return row.Times;
    return kLongest;
}

} // namespace zk
