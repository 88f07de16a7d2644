#pragma once
#include "zentrik/workspace/Controller.h"

#include <functional>
#include <string>

class QTabBar;

namespace zk {

class TDB;
class TRFile;

// The page tabs over the window's tab bar, one tab per open page, in step with the project's
// page list; the first page names the window.
class TTabPages final : public IPages {
public:
    struct THooks {
        std::function<void()> LoadDesktop;
        std::function<void()> ClearChip;
        // The window caption: the program title, with the project's file after it when one is open.
        std::function<void(const std::string& file)> SetCaption;
        std::function<TRFile&()> Files;
        std::function<void(const std::string& text)> ShowError;
    };

    TTabPages(TDB& db, QTabBar& tabs, THooks hooks) : db_(db), tabs_(tabs), hooks_(std::move(hooks)) {}

    int TabCount() const override;
    int SelectedTab() const override;
    bool OpenPage(const std::string& name) override;
    void SetTabText(int tab, const std::string& text) override;
    void LoadDesktop() override { hooks_.LoadDesktop(); }
    void ClearChip() override { hooks_.ClearChip(); }
    bool NewPage() override;
    bool ClosePage() override;
    void SaveAllPages() override;
    void SelectPage(TPg& page) override;
    void SelectTab(int tab) override;

private:
    int AddTab();
    void RemoveTab(int tab);

    TDB& db_;
    QTabBar& tabs_;
    THooks hooks_;
};

} // namespace zk
