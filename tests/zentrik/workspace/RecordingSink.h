#pragma once
#include "common/StatusSink.h"

#include <string>
#include <vector>

namespace zk::test {

// Counts the beeps and keeps every text shown, in order.
class TRecordingSink : public IStatusSink {
public:
    void Beep() override { ++Beeps; }
    void ShowStatusMessage(const std::string& text) override { Texts.push_back(text); }
    int Beeps = 0;
    std::vector<std::string> Texts;
};

} // namespace zk::test
