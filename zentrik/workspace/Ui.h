#pragma once
#include <functional>
#include <optional>
#include <string>

namespace zk {

// File dialogs of the file commands.
enum class TFileDialog { OpenProject, Open, SaveProject, Save, Metafile, ChipDescription };

struct TFileDialogSpec {
    const char* Filter;
    const char* DefaultExtension;
    bool Saving;  // a name to write to: the caller asks before a file there is replaced
};
const TFileDialogSpec& FileDialogSpec(TFileDialog dialog);

// Message boxes and dialogs that the core asks for; the main window implements it,
// tests answer from a script. Texts are 8-bit Windows-1251.
class IUi {
public:
    enum class TAnswer { Ok, No, Cancel };

    virtual ~IUi() = default;
    // Error box with an OK button.
    virtual void ShowError(const std::string& text) = 0;
    // Warning box with OK, No and Cancel.
    virtual TAnswer AskOkNoCancel(const std::string& text) = 0;
    // Confirmation box with OK and No; true for OK.
    virtual bool AskOkNo(const std::string& text) = 0;
    // The chosen file name, nothing when cancelled.
    virtual std::optional<std::string> ChooseFile(TFileDialog dialog, const std::string& start) = 0;
    // Plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Information box with an OK button.
    virtual void ShowInformation(const std::string& text) = 0;
    // Question box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The print dialog: nothing when cancelled, else the file the user chose to print to, empty
    // for a printer. A file chosen is put to MayWrite when the user says to print, before the
    // dialog touches it or asks anything: false keeps the dialog open, MayWrite having said why.
    virtual std::optional<std::string> ChoosePrinter(const std::function<bool(const std::string& file)>& mayWrite) = 0;
    // Opens a link ("mailto:..." or a web address) in the desktop's program for it.
    virtual void OpenUrl(const std::string& url) = 0;
    // The user's documents folder, a file-system name.
    virtual std::string DocumentsFolder() = 0;
};

} // namespace zk
