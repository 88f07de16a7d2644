#pragma once
#include "RFile.h"

#include <string>

namespace zk {

class TDB;
class TPg;
class IUi;

// The tab bar of the main window: one tab per open page file.
class IPageTabs {
public:
    virtual ~IPageTabs() = default;
    virtual int Count() const = 0;
    // -1 when there is no tab.
    virtual int Selected() const = 0;
    // Appends a tab; returns its index.
    virtual int Add(const std::string& text) = 0;
    virtual void Remove(int tab) = 0;
    virtual void Select(int tab) = 0;
    virtual void SetText(int tab, const std::string& text) = 0;
};

// The main window's caption and the program title that heads it.
class ICaption {
public:
    virtual ~ICaption() = default;
    virtual std::string ProgramTitle() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
};

// What the page tabs need of the controller and the processor family.
class IPageOwner {
public:
    virtual ~IPageOwner() = default;
    // Reads the project desktop file after the project's first page opened.
    virtual void LoadDesktop() = 0;
    // Clears the chip selection.
    virtual void ClearChip() = 0;
    // A page opened: back to editing.
    virtual void PageOpened() = 0;
    // The last page closed: no project is open.
    virtual void AllPagesClosed() = 0;
};

// The page tabs, kept in step with the document's pages, and the main window caption.
class TDBPages final : public IPageHost {
public:
    TDBPages(TDB& db, IUi& ui, IPageTabs& tabs, ICaption& caption, IPageOwner& owner);

    // Adds a tab and a page; false (after an error box) when the page cannot be added.
    bool NewPage();
    // True when the page stands on the first tab. A page that is open already, however its
    // name is spelt, is selected instead and gives false. A page that fails to load is dropped
    // with its tab, without the save question, and the error passes on.
    bool OpenPage(const std::string& name) override;
    // Makes Page current and its tab selected; a page without a tab gets one.
    void SelectPage(TPg& page);
    // Closes the selected tab's page after the save question; false when cancelled.
    bool ClosePage();
    // Saves every tab's page in tab order, then makes the current page current again; false
    // when a save failed or its name was not given (the later pages are left unsaved).
    bool SaveAllPages();

    int TabCount() const override;
    int SelectedTab() const override;
    void PageSaved(int tab, const std::string& fileName) override;
    void LoadDesktop() override;
    void ClearChip() override;
    void CloseAllPages() override;

private:
    void RemoveTab(int tab);
    void ShowName(int tab, const std::string& fileName);

    TDB& db_;
    IUi& ui_;
    IPageTabs& tabs_;
    ICaption& caption_;
    IPageOwner& owner_;
    TRFile files_;
};

} // namespace zk
