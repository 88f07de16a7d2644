#pragma once
#include <gtest/gtest.h>

#include <sim_avr.h>

#include <string>
#include <vector>

#include "AvrPrograms.h"

namespace zk::test {

// libsimavr's part Mcu, its clock at 4 MHz without waiting in real time. Null (and a failure)
// when libsimavr lacks the part.
inline avr_t* MakeSimavrPart(const char* mcu) {
    avr_t* avr = avr_make_mcu_by_name(mcu);
    EXPECT_NE(avr, nullptr) << mcu;
    if (!avr) return nullptr;
    avr->log = LOG_NONE;
    avr_init(avr);
    avr->frequency = 4000000;                          // its timers need a clock
    avr->sleep = [](avr_t*, avr_cycle_count_t) {};   // no waiting in real time
    return avr;
}

// That part with an avr-gcc program loaded: our loader reads the image, libsimavr gets its
// bytes.
inline avr_t* MakeSimavr(const TAvrProgram& program, const char* mcu, const std::string& chipName) {
    TChip loaded;
    LoadTestChip(loaded, program.Hex, chipName);
    const TPgm& pgm = loaded.Model.Pgm;
    std::vector<uint8_t> flash;
    for (int32_t w = 0; w <= pgm.Highest; ++w) {
        flash.push_back(pgm.Words[w] & 0xFF);
        flash.push_back(pgm.Words[w] >> 8);
    }
    avr_t* avr = MakeSimavrPart(mcu);
    if (!avr) return nullptr;
    avr_loadcode(avr, flash.data(), static_cast<uint32_t>(flash.size()), 0);
    return avr;
}

} // namespace zk::test
