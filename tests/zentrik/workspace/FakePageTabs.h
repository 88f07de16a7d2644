#pragma once
#include "zentrik/workspace/DBPages.h"

#include <string>
#include <vector>

namespace zk::test {

// A tab bar of texts.
class TFakeTabs final : public IPageTabs {
public:
    int Count() const override { return static_cast<int>(Texts.size()); }
    int Selected() const override { return SelectedTab; }
    int Add(const std::string& text) override {
        Texts.push_back(text);
        return Count() - 1;
    }
    void Remove(int tab) override {
        Texts.erase(Texts.begin() + tab);
        if (SelectedTab >= Count()) SelectedTab = Count() - 1;
    }
    void Select(int tab) override { SelectedTab = tab; }
    void SetText(int tab, const std::string& text) override { Texts.at(static_cast<size_t>(tab)) = text; }

    std::vector<std::string> Texts;
    int SelectedTab = -1;
};

} // namespace zk::test
