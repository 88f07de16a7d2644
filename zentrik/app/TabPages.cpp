#include "TabPages.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/RFile.h"

#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>
#include <filesystem>

namespace zk {

namespace {

QString TabText(const std::string& fileName) {
    return QString::fromStdString(std::filesystem::path(fileName).stem().string());
}

} // namespace

int TTabPages::TabCount() const { return tabs_.count(); }

int TTabPages::SelectedTab() const { return tabs_.currentIndex(); }

int TTabPages::AddTab() {
    const QSignalBlocker block(&tabs_);
    const int tab = tabs_.addTab(QString());
    tabs_.setCurrentIndex(tab);
    return tab;
}

void TTabPages::RemoveTab(int tab) {
    const QSignalBlocker block(&tabs_);
    tabs_.removeTab(tab);
}

void TTabPages::SelectTab(int tab) {
    const QSignalBlocker block(&tabs_);
    tabs_.setCurrentIndex(tab);
    db_.SelectPageByTab(tab);
}

bool TTabPages::NewPage() {
    const int previous = SelectedTab();
    const int tab = AddTab();
    try {
        db_.NewPage(tab);
    } catch (const std::exception&) {
        RemoveTab(tab);
        SelectTab(previous);
        hooks_.ShowError("Can not create new page");
        return false;
    }
    return true;
}

bool TTabPages::OpenPage(const std::string& name) {
    TPg& page = db_.OpenPage(name);
    if (page.TabIndex >= 0) {
        // Already open: its tab comes forward.
        SelectTab(page.TabIndex);
        return page.TabIndex == 0;
    }
    const int tab = AddTab();
    page.TabIndex = tab;
    tabs_.setTabText(tab, TabText(page.FileName));
    if (tab == 0) {
        hooks_.SetCaption(page.FileName);
        db_.CompiledFor = 0;
    }
    return tab == 0;
}

void TTabPages::SetTabText(int tab, const std::string& text) {
    tabs_.setTabText(tab, QString::fromStdString(text));
}

bool TTabPages::ClosePage() {
    TPg* page = db_.CurrentPage();
    if (!page) return false;
    if (page->Changed && !hooks_.Files().QuerySave()) return false;
    const int tab = SelectedTab();
    db_.ClosePageByTab(tab);
    RemoveTab(tab);
    if (TabCount() == 0) {
        hooks_.SetCaption({});
        return true;
    }
    SelectTab(std::min(tab, TabCount() - 1));
    return true;
}

void TTabPages::SaveAllPages() {
    const int current = SelectedTab();
    for (int tab = 0; tab < TabCount(); ++tab) {
        db_.SelectPageByTab(tab);
        hooks_.Files().Save();
    }
    SelectTab(current);
}

void TTabPages::SelectPage(TPg& page) {
    if (page.TabIndex < 0) page.TabIndex = AddTab();
    SelectTab(page.TabIndex);
}

} // namespace zk
