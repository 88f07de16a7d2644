#pragma once
#include "Ui.h"

#include <exception>
#include <optional>
#include <string>

namespace zk {

class TDB;
class TPg;

// What the file commands need of the page tabs and the controller.
class IPageHost {
public:
    virtual ~IPageHost() = default;
    virtual int TabCount() const = 0;
    virtual int SelectedTab() const = 0;
    // Opens, loads and converts the page in a new tab; true when it stands on the
    // first tab (the project's first page). Raises with the new tab removed again.
    virtual bool OpenPage(const std::string& name) = 0;
    // A page was saved under FileName: its tab and, for the first page, the caption show it.
    virtual void PageSaved(int tab, const std::string& fileName) = 0;
    virtual void LoadDesktop() = 0;
    // Clears the chip selection (the empty chip name).
    virtual void ClearChip() = 0;
    // Closes every page with its tab, without the save question: no project is left open.
    virtual void CloseAllPages() = 0;
};

// Says why a page could not be opened: the file's own message when it has one, then the name
// (a file-system name, shown in the code page of the messages).
void ReportOpenFailure(IUi& ui, const std::exception& error, const std::string& name);

// Whether a file may be written at Name, asked before anything is written: no open page but
// Except has that file, nor is it a file the project writes itself, no file at all (a
// folder, a device, a FIFO) or a file its user may not write (else a box says so).
bool MayReplaceFile(IUi& ui, const TDB& db, const std::string& name, const TPg* except = nullptr);
// The same, and then nothing is there or the user says Yes to replacing it.
bool MayWriteFile(IUi& ui, const TDB& db, const std::string& name, const TPg* except = nullptr);

// The file commands: open, save, save as and the save question.
class TRFile {
public:
    TRFile(TDB& db, IUi& ui, IPageHost& host) : db_(db), ui_(ui), host_(host) {}

    // False when cancelled or when the page could not be opened (already reported). Without
    // a current page the dialog starts in the folder of the project last loaded or tried.
    bool Open();
    // Reports a failure in an error box and raises it on; a project whose desktop file
    // lists a page that cannot be opened is closed again. False when the user declined to
    // open a page of the installation from a copy.
    bool LoadProject(const std::string& name);
    // True only when the page was really saved.
    bool Save();
    bool SaveAs();
    bool SaveCurrentPage();
    // True ("go on") when the page needs no saving, was saved, or the user said No.
    bool QuerySave();

private:
    // A name for Page's file from the save dialog that MayWriteFile allows; nothing otherwise.
    std::optional<std::string> ChooseSaveName(const TPg& page, const std::string& start);
    // Saves the current page, Page, under Name; a failure leaves it its name, so that it never
    // names a file that is not there (the desktop file would list it).
    bool SaveUnder(TPg& page, const std::string& name);

    TDB& db_;
    IUi& ui_;
    IPageHost& host_;
    std::string lastProject_;
};

} // namespace zk
