#pragma once
#include "dokrano/ui/DkUi.h"
#include "dokrano/ui/DocumentAssembly.h"
#include "dokrano/ui/DocumentForm.h"
#include "dokrano/ui/StCtrls.h"

#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTextBrowser;
class QTextDocument;

namespace zk::dokrano {

class TFrmRtf;
class Tfrm_newselect;
class TForm5;
enum class TNewKind;

// The frame window: the document windows in an MDI area, the file, navigation and window
// commands, the status bar and the help.
class TMainForm final : public QMainWindow, public IDocumentHost {
    Q_OBJECT
public:
    // Boxes go to Ui, or to Qt's own when it is null. Templates are read from DataFolder, new
    // documents go to DocumentsFolder.
    TMainForm(IDkUi* ui, const QString& dataFolder, const QString& documentsFolder);
    ~TMainForm() override;

    // IDocumentHost
    void ShowStatus(const QString& text) override;
    void SetSaveButton(bool enabled) override;
    void SetSaveCommands(bool enabled) override;
    void StopClosing() override { CloseAllowed = false; }
    void CommandsChanged() override { UpdateCommands(); }
    QString DocumentsFolder() const override { return documentsFolder_; }
    bool OpenElsewhere(const QString& file, const TForm1& form) const override;

    // A new, empty document called Name.
    TForm1* CreateDocument(const QString& name);
    // The document in Path; a file that cannot be read or parsed opens no window. A file open
    // already is not read again: its window comes to the front.
    TForm1* OpenDocument(const QString& path);
    // Opens Path after the files handed over before it (a later start's request may come while
    // the box of an earlier one is up): one box at a time; a file named again while it waits
    // is opened once.
    void QueueOpen(const QString& path);
    // What "Создать" of the new-document dialog does.
    void CreateNew(const QString& name, TNewKind kind);
    // Brings the window to the front (a later start asked for it).
    void Raise();
    // "Экспорт ДК": the active document assembled into a new window.
    void ExportActive();
    // The finished specification of Form in a new window; the main window is disabled and the
    // progress shows on the status bar meanwhile.
    TFrmRtf* ExportDocument(TForm1& form);
    // A new assembled window captioned Name showing Document, assembled from the file Source.
    TFrmRtf* CreateAssembledWindow(const QString& name, const QString& source, std::unique_ptr<QTextDocument> document);

    // Enables the commands by the number and kind of the document windows.
    void UpdateCommands();
    // Shows glyph N for a second, then glyph N - 1.
    void BlinkStatusGlyph(int n);

    QList<TForm1*> Documents() const;
    TForm1* ActiveDocument() const;
    QMdiArea& MdiArea() { return *mdi_; }
    Tfrm_newselect& NewSelect() { return *newSelect_; }
    TForm5& TableSize() { return *tableSize_; }
    QTextBrowser* Help() { return help_; }

    // Commands.
    void NewDocumentDialog();
    void OpenFileDialog();
    void SaveButtonClick();
    void SaveActive();
    void SaveActiveAs();
    void CloseActive();
    void CloseAll();
    void TileHorizontally();
    void TileVertically();
    void ArrangeIcons();
    void ShowMainPanels();
    void ShowDocumentPanels();
    void ShowHelp(const QString& page);

    bool CloseAllowed = true;
    // A document is being assembled.
    bool Assembling = false;
    // What assembles a document; tests put a failing one in.
    std::function<QStringList(const TDocumentTree&, const QString&, QTextDocument&, IAssemblyProgress*)> Assembler =
        AssembleDocument;
    int StatusGlyphIndex = 0;

    TepStatusBar* AStatusBar1;
    TepStatusPanel* epStatusPanel1;
    TepStatusPanel* AStatusPanel2;
    TepStatusProgressPanel* AStatusProgressPanel2;
    TepStatusPanel* AStatusPanel3;
    QTimer Timer_status;

    QMenu* FileMenu;
    QMenu* ActionsMenu;
    QMenu* WindowMenu;
    QMenu* HelpMenu;
    QMenu* PopupMenu;
    QList<QToolBar*> Bars;

    QAction* NewAction;
    QAction* OpenAction;
    QAction* SaveButtonAction;
    QAction* SaveAction;
    QAction* SaveAsAction;
    QAction* ExportAction;       // "Экспорт ДК" of the menu
    QAction* ExportButtonAction; // the tool button "Экспорт"
    QAction* CloseAction;
    QAction* CloseAllAction;
    QAction* ExitAction;
    QAction* PreviousAction;
    QAction* NextAction;
    QAction* CascadeAction;
    QAction* TileAction;
    QAction* TileVerticalAction;
    QAction* ArrangeAction;
    QAction* ShowMainBarAction;
    QAction* ShowDocumentBarAction;
    QAction* HelpAction;
    QAction* AboutAction;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildStatusBar();
    void BuildCommands();
    QAction* Command(const QString& text, const QString& hint, const QIcon& icon, const std::function<void()>& command);
    void Guard(const std::function<void()>& command);
    void AddWindow(QWidget* form);
    // The window of File, however its path is spelt; null when it is not open.
    TForm1* DocumentOf(const QString& file) const;
    void Activate(TForm1& form);
    void OpenQueued();
    void Tile(Qt::Orientation orientation);

    std::unique_ptr<TQtDkUi> qtUi_;
    IDkUi& ui_;
    QString dataFolder_;
    QString documentsFolder_;
    QMdiArea* mdi_;
    QList<QImage> glyphs_;
    Tfrm_newselect* newSelect_;
    TForm5* tableSize_;
    QTextBrowser* help_ = nullptr;
    QStringList queued_;
    QTimer queueWait_;   // looks again while a box waits for the user
    bool opening_ = false;
};

} // namespace zk::dokrano
