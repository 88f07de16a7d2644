#include "ProgrammerRig.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace zk::test {

namespace {

TSimTarget* MakeTarget(const std::string& chip, TVirtualClock& clock, TSimKnobs knobs, std::unique_ptr<TSimTarget>& out) {
    const TSimChipSpec* spec = FindSimChip(chip);
    if (!spec) throw std::invalid_argument("no simulated " + chip);
    out = std::make_unique<TSimTarget>(*spec, clock, knobs);
    return out.get();
}

} // namespace

TProgrammerRig::TProgrammerRig(const std::string& chip, TSimKnobs knobs)
    : Lpt(*MakeTarget(chip, Clock, knobs, Target)), Programmer(Lpt, Clock, Host, Messages) {
    if (!Chip.Load(chip)) throw std::runtime_error("cannot load chip " + chip);
    Programmer.SetChip(Chip);
}

void TProgrammerRig::SetImage(int32_t words, int32_t eepromBytes, uint32_t seed) {
    std::mt19937 random(seed);
    TProgramImage& image = Programmer.Image;
    image.Words.assign(static_cast<std::size_t>(std::max(words, 0)), 0);
    for (uint16_t& word : image.Words) word = static_cast<uint16_t>(random());
    if (words > 2) image.Words[1] = 0xFFFF;   // an erased word is skipped in byte mode
    image.LastWord = words - 1;
    image.EEPROM.assign(static_cast<std::size_t>(std::max(eepromBytes, 0)), 0);
    for (uint8_t& byte : image.EEPROM) byte = static_cast<uint8_t>(random());
    image.LastEEPROM = eepromBytes - 1;
}

bool TProgrammerRig::Run() {
    Programmer.Show();
    Programmer.Start();
    return Programmer.GoOn();
}

std::vector<uint16_t> TProgrammerRig::FlashPrefix() const {
    const auto& words = Programmer.Image.Words;
    return {Target->Flash.begin(), Target->Flash.begin() + static_cast<long>(words.size())};
}

} // namespace zk::test
