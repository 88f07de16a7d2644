#include "DBPages.h"

#include "DB.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "Ui.h"
#include "XStr.h"
#include "common/FileIdentity.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace zk {

namespace {

namespace fs = std::filesystem;

std::string TabText(const std::string& fileName) { return fs::path(fileName).stem().string(); }

// Whether a page may be opened from File beside the project's first page. One in another
// folder is kept in the desktop file by its path and gets its backup written beside it, so
// it has to be named as a page: the next start opens no other file from there.
bool MayOpenBeside(const TPg* first, const std::string& file) {
    const std::string extension = fs::path(file).extension().string();
    if (!first || EqualNoCase(extension, ".alg") || EqualNoCase(extension, ".alp")) return true;
    return !first->FileName.empty() &&
           IsSameTarget(fs::absolute(first->FileName).parent_path(), fs::absolute(file).parent_path());
}

// Makes Page the document's current page; the document knows its pages by list index.
void MakeCurrent(TDB& db, const TPg* page) {
    for (int i = 0; i < db.PageCount(); ++i)
        if (db.Page(i) == page) db.SelectPage(i);
}

} // namespace

TDBPages::TDBPages(TDB& db, IUi& ui, IPageTabs& tabs, ICaption& caption, IPageOwner& owner)
    : db_(db), ui_(ui), tabs_(tabs), caption_(caption), owner_(owner), files_(db, ui, *this) {}

bool TDBPages::NewPage() {
    const int previous = tabs_.Selected();
    const int tab = tabs_.Add({});
    tabs_.Select(tab);
    try {
        db_.NewPage(tab);
    } catch (const std::exception&) {
        tabs_.Remove(tab);
        if (previous >= 0) tabs_.Select(previous);
        ui_.ShowError("Can not create new page");
        return false;
    }
    return true;
}

bool TDBPages::OpenPage(const std::string& name) {
    // A second tab of one file would save over the other's edits.
    if (TPg* page = db_.PageOfFile(name)) {
        SelectPage(*page);
        return false;
    }
    // The next load or exit would write over such a page, or this page's backup over another.
    if (db_.IsOwnFile(name)) throw ELineMessage(AlgMsg::kOwnFileOfTheProject);
    if (db_.PageOfFile(BackupFileName(name))) throw ELineMessage(AlgMsg::kBackupOverAnOpenPage);
    if (!MayOpenBeside(db_.FirstTabPage(), name)) throw ELineMessage(AlgMsg::kNotAPageName);
    const int previous = tabs_.Selected();
    if (!NewPage()) return false;
    const int tab = db_.CurrentPage()->TabIndex;
    try {
        db_.CurrentPage()->LoadFromFile(name);
        db_.ConvertObjects();
    } catch (...) {
        // Asking to save here would write the half-opened page over the file that failed.
        db_.ClosePageByTab(tab);
        tabs_.Remove(tab);
        if (previous >= 0) {
            tabs_.Select(previous);
            db_.SelectPageByTab(previous);
        }
        throw;
    }
    ShowName(tab, name);
    if (tab == 0) db_.CompiledFor = 0;
    owner_.PageOpened();
    return tab == 0;
}

void TDBPages::SelectPage(TPg& page) {
    MakeCurrent(db_, &page);
    if (page.TabIndex < 0) page.TabIndex = tabs_.Add(TabText(page.FileName));
    tabs_.Select(page.TabIndex);
}

bool TDBPages::ClosePage() {
    // By tab: pages opened as includes have none, so list and tab positions differ. The
    // question is about the page that closes, whichever page the compiler left current.
    const int tab = tabs_.Selected();
    if (tab < 0) return false;
    db_.SelectPageByTab(tab);
    if (!files_.QuerySave()) return false;
    db_.ClosePageByTab(tab);
    tabs_.Remove(tab);
    if (tabs_.Count() > 0) {
        const int next = std::min(tab, tabs_.Count() - 1);
        tabs_.Select(next);
        db_.SelectPageByTab(next);
    }
    return true;
}

bool TDBPages::SaveAllPages() {
    const TPg* current = db_.CurrentPage();
    bool saved = true;
    for (int tab = 0; saved && tab < tabs_.Count(); ++tab) {
        db_.SelectPageByTab(tab);
        saved = files_.Save();
    }
    MakeCurrent(db_, current);
    return saved;
}

int TDBPages::TabCount() const { return tabs_.Count(); }

int TDBPages::SelectedTab() const { return tabs_.Selected(); }

void TDBPages::PageSaved(int tab, const std::string& fileName) {
    if (tab >= 0 && tab < tabs_.Count()) ShowName(tab, fileName);
}

// The first page names the project in the caption, also once Save As has named it anew.
void TDBPages::ShowName(int tab, const std::string& fileName) {
    tabs_.SetText(tab, TabText(fileName));
    if (tab == 0) caption_.SetCaption(caption_.ProgramTitle() + " - " + fileName);
}

void TDBPages::LoadDesktop() { owner_.LoadDesktop(); }

void TDBPages::ClearChip() { owner_.ClearChip(); }

void TDBPages::CloseAllPages() {
    while (tabs_.Count() > 0) tabs_.Remove(tabs_.Count() - 1);
    db_.CloseAll();
    owner_.AllPagesClosed();
}

} // namespace zk
