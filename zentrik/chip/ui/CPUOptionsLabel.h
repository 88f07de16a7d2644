#pragma once
#include "zentrik/widgets/ActiveLabel.h"

#include <functional>

namespace zk {

// The clock or supply voltage of the project on a setter page: a click opens the project
// options on their CPU sheet, then the change callback lets the page recompute its timings.
class TCPUOptionsLabel final : public TActiveLabel {
    Q_OBJECT
public:
    TCPUOptionsLabel(TValueDialogs& dialogs, QLabel* label, std::function<void()> showOptions, TOnChange onChange);

    void Activate() override;
    // The CPU descriptor's clock or Vcc text.
    void ShowText(const std::string& text);

private:
    std::function<void()> showOptions_;
};

} // namespace zk
