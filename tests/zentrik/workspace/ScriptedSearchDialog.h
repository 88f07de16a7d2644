#pragma once
#include "zentrik/workspace/Search.h"

#include <optional>

namespace zk::test {

// A search dialog that answers from a script (cancelled unless told a query) and counts
// its showings.
class TScriptedDialog : public ISearchDialog {
public:
    explicit TScriptedDialog(TObjectSearch& search) : search_(search) {}
    bool Execute() override {
        ++Shown;
        if (Choose) search_.Query = *Choose;
        return Choose.has_value();
    }
    std::optional<TSearchQuery> Choose;
    int Shown = 0;

private:
    TObjectSearch& search_;
};

} // namespace zk::test
