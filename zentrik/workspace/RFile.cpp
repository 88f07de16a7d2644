#include "RFile.h"

#include "DB.h"
#include "InstalledProject.h"
#include "MessageContext.h"
#include "MessageExceptions.h"
#include "MessageIndex.h"
#include "common/CodePage.h"
#include "common/DataDir.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace zk {

namespace {

void ClearStatus() {
    if (IStatusSink* sink = CurrentMessages().Sink) sink->ShowStatusMessage({});
}

// "Can not save file:" with the full name.
std::string SaveFailure(const std::string& name) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    return AlgorithmText(AlgMsg::kCanNotSaveFile) + "\"" + CodePage::FromUtf8(error ? name : full.string()) + "\"";
}

// Why nothing may be written at Name, the text after the failure and the name; nothing when
// it may. Both pages would bear the name, and each save would lose the other; Zentrik writes
// over its own files again, losing what was saved there; a page or a picture is a file, and the
// next load refuses a page anywhere else; a file its user may not write is not replaced.
std::optional<std::string> SaveRefusal(const TDB& db, const std::string& name, const TPg* except) {
    if (db.PageOfFile(name, except)) return AlgorithmText(AlgMsg::kFileOfAnOpenPage);
    if (db.IsOwnFile(name)) return AlgorithmText(AlgMsg::kOwnFileOfTheProject);
    if (const std::error_code refusal = ReplaceRefusal(name)) {
        if (refusal == std::errc::is_a_directory || refusal == TInputFileError::NotRegular)
            return AlgorithmText(AlgMsg::kNotAFile);
        return ReasonText(refusal);
    }
    return std::nullopt;
}

} // namespace

void ReportOpenFailure(IUi& ui, const std::exception& error, const std::string& name) {
    // The installed page is fine: its copy says which folder it could not be made in, and why.
    if (dynamic_cast<const ECopyNotMade*>(&error)) return ui.ShowError(error.what());
    // A damaged or newer file says why before the box that names it.
    if (dynamic_cast<const EMessage*>(&error)) ui.ShowError(error.what());
    ui.ShowError(AlgorithmText(AlgMsg::kCanNotOpenFile) + " \" " + CodePage::FromUtf8(name) + " \"");
}

bool TRFile::Open() {
    TPg* page = db_.CurrentPage();
    auto name = ui_.ChooseFile(host_.TabCount() == 0 ? TFileDialog::OpenProject : TFileDialog::Open,
                               page ? page->FileName : std::filesystem::path(lastProject_).parent_path().string());
    if (!name) return false;
    ClearStatus();
    try {
        return LoadProject(*name);
    } catch (...) {
        return false;
    }
}

bool TRFile::LoadProject(const std::string& name) {
    const bool first = host_.TabCount() == 0;
    if (first) lastProject_ = name;
    bool project = false;
    try {
        const std::optional<std::string> page = PageOutsideData(ui_, name, DataDirectory());
        if (!page) return false;
        // The user works in the copy of an installed project, not in the installation.
        if (first) lastProject_ = *page;
        project = host_.OpenPage(*page);
        if (project) host_.LoadDesktop();
        return true;
    } catch (const std::exception& error) {
        if (!name.empty()) ReportOpenFailure(ui_, error, name);
        // Left open without a page, the project would lose it from its desktop file at the next save.
        if (project) host_.CloseAllPages();
        // The chip is the project's: it goes only when no project stays open.
        if (host_.TabCount() == 0) host_.ClearChip();
        throw;
    }
}

bool MayReplaceFile(IUi& ui, const TDB& db, const std::string& name, const TPg* except) {
    const std::optional<std::string> refusal = SaveRefusal(db, name, except);
    if (refusal) ui.ShowError(SaveFailure(name) + "\r\n" + *refusal);
    return !refusal;
}

bool MayWriteFile(IUi& ui, const TDB& db, const std::string& name, const TPg* except) {
    if (!MayReplaceFile(ui, db, name, except)) return false;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) return true;
    return ui.AskYesNo("\"" + CodePage::FromUtf8(name) + "\"" + AlgorithmText(AlgMsg::kAlreadyExists));
}

bool TRFile::Save() {
    TPg* page = db_.CurrentPage();
    if (!page) return false;
    if (!page->FileName.empty()) return SaveCurrentPage();
    auto name = ChooseSaveName(*page, {});
    return name && SaveUnder(*page, *name);
}

bool TRFile::SaveAs() {
    TPg* page = db_.CurrentPage();
    if (!page) return false;
    auto name = ChooseSaveName(*page, page->FileName);
    return name && SaveUnder(*page, *name);
}

bool TRFile::SaveUnder(TPg& page, const std::string& name) {
    const std::string previous = std::exchange(page.FileName, name);
    if (SaveCurrentPage()) return true;
    page.FileName = previous;
    return false;
}

std::optional<std::string> TRFile::ChooseSaveName(const TPg& page, const std::string& start) {
    auto name = ui_.ChooseFile(page.TabIndex == 0 ? TFileDialog::SaveProject : TFileDialog::Save, start);
    if (!name || !MayWriteFile(ui_, db_, *name, &page)) return std::nullopt;
    return name;
}

bool TRFile::SaveCurrentPage() {
    TPg* page = db_.CurrentPage();
    if (!page) return false;
    try {
        page->SaveToFile(db_.VersionString());
    } catch (const std::exception&) {
        ui_.ShowError(SaveFailure(page->FileName));
        return false;
    }
    host_.PageSaved(page->TabIndex, page->FileName);
    return true;
}

bool TRFile::QuerySave() {
    TPg* page = db_.CurrentPage();
    if (!page || !page->Changed) return true;
    switch (ui_.AskOkNoCancel(AlgorithmText(AlgMsg::kAlgorithmModified))) {
    case IUi::TAnswer::Ok: return Save();
    case IUi::TAnswer::No: return true;
    case IUi::TAnswer::Cancel: break;
    }
    return false;
}

} // namespace zk
