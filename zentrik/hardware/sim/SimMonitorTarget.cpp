#include "SimMonitorTarget.h"

#include <algorithm>
#include <stdexcept>

namespace zk {

TSimMonitorTarget::TSimMonitorTarget(const std::string& chipName, const std::vector<uint16_t>& program,
                                     int32_t highest, int32_t clockHz) {
    if (!chip_.Load(chipName)) throw std::invalid_argument("cannot load chip " + chipName);
    std::vector<uint16_t>& words = chip_.Model.Pgm.Words;
    std::copy_n(program.begin(), std::min(program.size(), words.size()), words.begin());
    chip_.Model.Pgm.Highest = std::min(highest, static_cast<int32_t>(words.size()) - 1);
    chip_.Components.CPU.ClockFrequency = clockHz;
    debug_ = std::make_unique<TDebug>(chip_, host_);
    peripherals_ = std::make_unique<TDbgPeripherals>(chip_, *debug_);
    debug_->Start(false);
    port_ = std::make_unique<TSimMonitorPort>(*debug_, peripherals_->Pins, chip_);
}

} // namespace zk
