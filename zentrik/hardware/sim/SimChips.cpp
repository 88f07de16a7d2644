#include "SimChips.h"

#include <cstring>
#include <strings.h>

namespace zk {

namespace {

// The classic lock byte: LB1 and LB2, written in the second instruction byte.
// Lock bits are marked b to g, so that no letter is taken for a fixed 1.
const std::vector<TSimCell> kLocks = {{'b', "LB1", 1}, {'c', "LB2", 1}};
const TSimBitsInstruction kLockWrite{"lock", 'W', "1010 1100 111x xcbx xxxx xxxx xxxx xxxx"};
const TSimBitsInstruction kLockWrite1{"lock", 'W', "1010 1100 1111 1cb1 xxxx xxxx xxxx xxxx"};
const TSimBitsInstruction kLockRead{"lock", 'R', "0101 1000 xxxx xxxx xxxx xxxx xxxx xcbx"};

std::vector<TSimCell> With(std::vector<TSimCell> cells, const std::vector<TSimCell>& more) {
    cells.insert(cells.end(), more.begin(), more.end());
    return cells;
}

// ATmega lock byte with the boot lock bits.
const std::vector<TSimCell> kBootLocks = {{'b', "LB1", 1},    {'c', "LB2", 1},    {'d', "BLB01", 1},
                                          {'e', "BLB02", 1}, {'f', "BLB11", 1}, {'g', "BLB12", 1}};
const TSimBitsInstruction kBootLockWrite{"lock", 'W', "1010 1100 111x xxxx xxxx xxxx 11gf edcb"};
const TSimBitsInstruction kBootLockRead{"lock", 'R', "0101 1000 0000 0000 xxxx xxxx xxgf edcb"};

std::vector<TSimChipSpec> Build() {
    const std::vector<TSimCell> fstrt = {{'A', "FSTRT", 1}, {'S', "SPIEN", 0}};
    const std::vector<TSimCell> rcen = {{'A', "RCEN", 0}, {'S', "SPIEN", 0}};
    const std::vector<TSimCell> x33 = {{'A', "CKSEL0", 0}, {'B', "CKSEL1", 1}, {'C', "CKSEL2", 0},
                                       {'G', "BODEN", 1},  {'H', "BODLEVEL", 1}, {'S', "SPIEN", 0}};
    const std::vector<TSimCell> m103 = {{'A', "SUT0", 0}, {'B', "SUT1", 1}, {'N', "EESAVE", 1}, {'S', "SPIEN", 0}};
    return {
        {"AT90S1200", {0x1E, 0x90, 0x01}, 512, 64, 0, kLocks, {kLockWrite1}},
        {"AT90S2313", {0x1E, 0x91, 0x01}, 1024, 128, 0, kLocks, {kLockWrite}},
        {"AT90S2323", {0x1E, 0x91, 0x02}, 1024, 128, 0, With(kLocks, fstrt),
         {kLockWrite1, {"fuse", 'W', "1010 1100 1011 111A xxxx xxxx xxxx xxxx"},
          {"lock", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcSx xxxA"},
          {"fuse", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcSx xxxA"}}},
        {"AT90S2343", {0x1E, 0x91, 0x03}, 1024, 128, 0, With(kLocks, rcen),
         {kLockWrite1, {"fuse", 'W', "1010 1100 1011 111A xxxx xxxx xxxx xxxx"},
          {"lock", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcSx xxxA"},
          {"fuse", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcSx xxxA"}}},
        {"AT90S2333", {0x1E, 0x91, 0x05}, 1024, 128, 0, With(kLocks, x33),
         {kLockWrite1, kLockRead, {"fuse", 'W', "1010 1100 101H GCBA xxxx xxxx xxxx xxxx"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx xxSH GCBA"}}},
        {"AT90S4414", {0x1E, 0x92, 0x01}, 2048, 256, 0, kLocks, {kLockWrite}},
        {"AT90S4433", {0x1E, 0x92, 0x03}, 2048, 256, 0, With(kLocks, x33),
         {kLockWrite1, kLockRead, {"fuse", 'W', "1010 1100 101H GCBA xxxx xxxx xxxx xxxx"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx xxSH GCBA"}}},
        {"AT90S4434", {0x1E, 0x92, 0x02}, 2048, 256, 0, With(kLocks, {{'A', "FSTRT", 1}}),
         {kLockWrite1, {"fuse", 'W', "1010 1100 1011 111A xxxx xxxx xxxx xxxx"},
          {"lock", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcxx xxxA"},
          {"fuse", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcxx xxxA"}}},
        {"AT90S8515", {0x1E, 0x93, 0x01}, 4096, 512, 0, kLocks, {kLockWrite}},
        {"AT90S8535", {0x1E, 0x93, 0x03}, 4096, 512, 0, With(kLocks, {{'A', "FSTRT", 1}}),
         {kLockWrite1, {"fuse", 'W', "1010 1100 1011 111A xxxx xxxx xxxx xxxx"},
          {"lock", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcxx xxxA"},
          {"fuse", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcxx xxxA"}}},
        {"ATtiny12", {0x1E, 0x90, 0x05}, 512, 64, 0,
         With(kLocks, {{'A', "CKSEL0", 0}, {'B', "CKSEL1", 1}, {'C', "CKSEL2", 0}, {'D', "CKSEL3", 0},
                       {'E', "RSTDISBL", 1}, {'S', "SPIEN", 0}, {'G', "BODEN", 1}, {'H', "BODLEVEL", 1}}),
         {kLockWrite1, kLockRead, {"fuse", 'W', "1010 1100 101x xxxx xxxx xxxx HG1E DCBA"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx HGSE DCBA"}}},
        {"ATtiny15", {0x1E, 0x90, 0x06}, 512, 64, 0,
         With(kLocks, {{'A', "CKSEL0", 0}, {'B', "CKSEL1", 0}, {'E', "RSTDISBL", 1}, {'S', "SPIEN", 0},
                       {'G', "BODEN", 1}, {'H', "BODLEVEL", 1}}),
         {kLockWrite1, kLockRead, {"fuse", 'W', "1010 1100 101x xxxx xxxx xxxx HG1E 11BA"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx HGSE xxBA"}}},
        {"ATtiny22", {0x1E, 0x91, 0x06}, 1024, 128, 0, With(kLocks, rcen),
         {kLockWrite1, {"fuse", 'W', "1010 1100 1011 111A xxxx xxxx xxxx xxxx"},
          {"lock", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcSx xxxA"},
          {"fuse", 'R', "0101 1000 xxxx xxxx xxxx xxxx bcSx xxxA"}}},
        {"ATmega103", {0x1E, 0x97, 0x01}, 65536, 4096, 128, With(kLocks, m103),
         {kLockWrite1, kLockRead, {"fuse", 'W', "1010 1100 1011 N1BA xxxx xxxx xxxx xxxx"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx xxSx N1BA"}}},
        {"ATmega603", {0x1E, 0x96, 0x01}, 32768, 2048, 128, With(kLocks, m103),
         {kLockWrite1, kLockRead, {"fuse", 'W', "1010 1100 1011 N1BA xxxx xxxx xxxx xxxx"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx xxSx N1BA"}}},
        {"ATmega128", {0x1E, 0x97, 0x02}, 65536, 4096, 128,
         With(kBootLocks, {{'A', "CKSEL0", 1}, {'B', "CKSEL1", 0}, {'C', "CKSEL2", 0}, {'D', "CKSEL3", 0},
                           {'E', "SUT0", 0},   {'F', "SUT1", 1},   {'G', "BODEN", 1},  {'H', "BODLEVEL", 1},
                           {'I', "BOOTRST", 1}, {'J', "BOOTSZ0", 0}, {'K', "BOOTSZ1", 0}, {'L', "EESAVE", 1},
                           {'M', "CKOPT", 1},  {'S', "SPIEN", 0},  {'N', "JTAGEN", 0}, {'O', "OCDEN", 1},
                           {'P', "WDTON", 1},  {'9', "M103C", 0}}),
         {kBootLockWrite, kBootLockRead,
          {"lfuse", 'W', "1010 1100 1010 0000 xxxx xxxx HGFE DCBA"},
          {"lfuse", 'R', "0101 0000 0000 0000 xxxx xxxx HGFE DCBA"},
          {"hfuse", 'W', "1010 1100 1010 1000 xxxx xxxx ONSM LKJI"},
          {"hfuse", 'R', "0101 1000 0000 1000 xxxx xxxx ONSM LKJI"},
          {"efuse", 'W', "1010 1100 1010 0100 xxxx xxxx xxxx xx9P"},
          {"efuse", 'R', "0101 0000 0000 1000 xxxx xxxx 1111 119P"}}},
        {"ATmega161", {0x1E, 0x94, 0x01}, 8192, 512, 64,
         With(kBootLocks, {{'A', "CKSEL0", 0}, {'B', "CKSEL1", 1}, {'C', "CKSEL2", 0}, {'D', "CKSEL3", 1},
                           {'E', "SUT", 1}, {'S', "SPIEN", 0}, {'I', "BOOTRST", 1}}),
         {kBootLockWrite, kBootLockRead,
          {"fuse", 'W', "1010 1100 101x xxxx xxxx xxxx 1I1E DCBA"},
          {"fuse", 'R', "0101 0000 xxxx xxxx xxxx xxxx xIxE DCBA"}}},
        {"ATmega163", {0x1E, 0x94, 0x02}, 8192, 512, 64,
         With(kBootLocks, {{'A', "CKSEL0", 0}, {'B', "CKSEL1", 1}, {'C', "CKSEL2", 0}, {'D', "CKSEL3", 0},
                           {'G', "BODEN", 1}, {'H', "BODLEVEL", 1}, {'I', "BOOTRST", 1}, {'J', "BOOTSZ0", 1},
                           {'K', "BOOTSZ1", 1}}),
         {kBootLockWrite, {"lock", 'R', "0101 1000 0000 0000 xxxx 0xxx xxgf edcb"},
          {"lfuse", 'W', "1010 1100 1010 0000 xxxx xxxx HG11 DCBA"},
          {"lfuse", 'R', "0101 0000 0000 0000 xxxx xxxx HG11 DCBA"},
          {"hfuse", 'W', "1010 1100 1010 1000 xxxx xxxx 1111 1KJI"},
          {"hfuse", 'R', "0101 1000 0000 1000 xxxx xxxx 1111 1KJI"}}},
        {"ATmega323", {0x1E, 0x95, 0x01}, 16384, 1024, 64,
         With(kBootLocks, {{'A', "CKSEL0", 0}, {'B', "CKSEL1", 1}, {'C', "CKSEL2", 0}, {'D', "CKSEL3", 0},
                           {'G', "BODEN", 1}, {'H', "BODLEVEL", 1}, {'I', "BOOTRST", 1}, {'J', "BOOTSZ0", 0},
                           {'K', "BOOTSZ1", 0}, {'N', "EESAVE", 1}, {'L', "JTAGEN", 0}, {'M', "OCDEN", 1},
                           {'S', "SPIEN", 0}}),
         {kBootLockWrite, kBootLockRead,
          {"lfuse", 'W', "1010 1100 1010 0000 xxxx xxxx HG11 DCBA"},
          {"lfuse", 'R', "0101 0000 0000 0000 xxxx xxxx HG11 DCBA"},
          {"hfuse", 'W', "1010 1100 1010 1000 xxxx xxxx ML11 NKJI"},
          {"hfuse", 'R', "0101 1000 0000 1000 xxxx xxxx MLS1 NKJI"}}},
    };
}

} // namespace

bool TSimChipSpec::IsSerialReadOnly(const TSimCell& cell) { return std::strcmp(cell.Name, "SPIEN") == 0; }

bool TSimChipSpec::IsLock(const TSimCell& cell) {
    return std::strncmp(cell.Name, "LB", 2) == 0 || std::strncmp(cell.Name, "BLB", 3) == 0;
}

const std::vector<TSimChipSpec>& SimChips() {
    static const std::vector<TSimChipSpec> chips = Build();
    return chips;
}

const TSimChipSpec* FindSimChip(const std::string& name) {
    for (const TSimChipSpec& chip : SimChips())
        if (strcasecmp(chip.Name, name.c_str()) == 0) return &chip;
    return nullptr;
}

} // namespace zk
