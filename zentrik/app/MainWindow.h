#pragma once
#include "zentrik/workspace/AlgorithmTools.h"
#include "zentrik/workspace/Controller.h"
#include "common/StatusSink.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QPrinter;
class QMenu;
class QScrollBar;
class QTabBar;
class QToolBar;

namespace zk {

class TAlgorithmAVRForm;
class TClicheForm;
class TClicheTemplates;
class TEnviromentOptions;
class TEnviromentOptionsForm;
class THelpWindow;
class TObjectSearch;
class TPaintBox;
class TSearchForm;
class TSearchInDataTableForm;
class TStatusPanel;
class TWPage;

// The models behind the dialogs and windows the menus open, owned by the application.
struct TDialogModels {
    TEnviromentOptions& Options;
    TObjectSearch& Search;
    TClicheTemplates& Templates;
};

// Zentrik's one window: menus of both layouts, tool bars, page tabs over the page view, status
// bar and keyboard map. Every handler is a call of the controller; the window keeps no state of
// its own beyond what the menu state says.
class TMainWindow final : public QMainWindow,
                          public IMainWindow,
                          public IMenuStateSink,
                          public IStatusSink,
                          public IPageTabs,
                          public ICaption,
                          public IPrinting {
    Q_OBJECT
public:
    TMainWindow();
    ~TMainWindow() override;

    // Builds menus, tool bars, the key map and the dialogs over the controller; called once,
    // before Start. Page is the page view's geometry and colours. Printer gives the printer the
    // print dialog set up, made when first asked for.
    void Bind(TController& controller, TAlgorithmAVRForm& family, IUi& ui, TDB& db, TWPage& page,
              const TDialogModels& dialogs, std::function<QPrinter&()> printer);

    QTabBar& Tabs() { return *tabs_; }
    TPaintBox& PaintBox() { return *paintBox_; }
    QAction* Action(TComponent component) const { return actions_[static_cast<size_t>(component)]; }
    TStatusPanel& MessagePanel() { return *message_; }
    QLabel& Panel(int index) { return *panels_[static_cast<size_t>(index)]; }
    QMenu& PopupMenu() { return *popup_; }
    QTimer& BlinkTimer() { return blink_; }
    THelpWindow* Help() const { return help_; }
    TEnviromentOptionsForm& EnviromentOptions() { return *options_; }
    TSearchForm& Search() { return *search_; }
    TSearchInDataTableForm& TableSearch() { return *tableSearch_; }
    // The cliche window, made when first opened.
    TClicheForm* Cliches() const { return cliches_; }
    // Opens the About box modally.
    void ShowAbout();
    // Shows the cliche window.
    void ShowCliches();
    // Opens Page of the help in the current language; without one, the page of what the
    // window shows (the debugging layout's, else the contents).
    void ShowHelp(const QString& page = {});
    // Writes AutoLoad and Language; only at exit.
    void WriteSettings();
    // The project options of the menu and the pop-up menu.
    void BindProjectOptions(std::function<void()> show);
    // A command whose handler lives outside the window.
    void BindCommand(TComponent component, std::function<void()> handler);
    // The interrupt-vector items: the loaded chip's vector captions, the rest hidden.
    void FillInterruptVectors();
    QMenu& InterruptVectorMenu() { return *interruptMenu_; }
    // The debug View menu and its six groups, where the debug windows put their items.
    QMenu* DebugViewMenu() const { return debugViewMenu_; }
    const std::array<QMenu*, 6>& DebugGroupMenus() const { return debugGroupMenus_; }
    // The menus of the menu bar in the editing or the debugging layout.
    const QList<QMenu*>& MenuSet(bool debug) const { return debug ? debugMenus_ : editMenus_; }

    // IMainWindow
    std::string ReadSettings() override;
    void KeepAutoLoad(bool keep) override;
    TPlacement Placement() const override;
    void SetPlacement(const TPlacement& placement) override;
    TPlacement DefaultPlacement() const override;
    void RequestClose() override;

    // IMenuStateSink
    // Without a usable parallel port the chip commands stay disabled; their status tip says why.
    void ApplyMenuState(const TMenuState& state) override;

    // IStatusSink
    void Beep() override;
    void ShowStatusMessage(const std::string& text) override;

    // IPageTabs, over the tab bar; changes made here are not the user's and say nothing.
    int Count() const override;
    int Selected() const override;
    int Add(const std::string& text) override;
    void Remove(int tab) override;
    void Select(int tab) override;
    void SetText(int tab, const std::string& text) override;

    // ICaption
    std::string ProgramTitle() const override;
    void SetCaption(const std::string& text) override;

    // IPrinting, on the printer the print dialog set up, or into File.
    void Print(IPrintableView& view, const std::string& file) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Runs a handler; no exception leaves it (message texts are already in panel 3).
    void Command(const std::function<void()>& handler);
    QAction* Item(TComponent component, QMenu* menu, const QKeySequence& key, std::function<void()> handler);
    QMenu* SubMenu(TComponent component, QMenu* parent);
    QAction* Button(TComponent component, QToolBar* bar, std::function<void()> handler);
    void BuildMenus();
    void BuildDebugMenus();
    void BuildToolBars();
    void BuildPopup();
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // The tab bar's new tab: the page changes unless the controller refuses, which puts the
    // old tab back.
    void TabChanged(int tab);
    void ShowLayout(bool debug);
    void ClampToScreen();
    void PlaceOverWindow(QWidget& window) const;

    TController* controller_ = nullptr;
    // The AutoLoad name read at the start, and whether it is written back while no project is open.
    std::string autoLoad_;
    bool keepAutoLoad_ = false;
    TAlgorithmAVRForm* family_ = nullptr;
    IUi* ui_ = nullptr;
    TDB* db_ = nullptr;
    std::function<QPrinter&()> printer_;
    std::array<QAction*, kComponentCount> actions_{};
    QList<QMenu*> editMenus_, debugMenus_;
    QToolBar* mainToolBar_ = nullptr;
    QToolBar* debugToolBar_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* interruptMenu_ = nullptr;
    QMenu* debugViewMenu_ = nullptr;
    std::array<QMenu*, 6> debugGroupMenus_{};
    QTabBar* tabs_;
    QGridLayout* viewGrid_;
    TPaintBox* paintBox_ = nullptr;
    QScrollBar* xScroll_;
    QScrollBar* yScroll_;
    std::array<QLabel*, 3> panels_{};
    TStatusPanel* message_;
    QTimer blink_;
    THelpWindow* help_ = nullptr;
    TEnviromentOptionsForm* options_ = nullptr;
    TSearchForm* search_ = nullptr;
    TSearchInDataTableForm* tableSearch_ = nullptr;
    TClicheTemplates* templates_ = nullptr;
    TClicheForm* cliches_ = nullptr;
    bool debugLayout_ = false;
    // Whether the Tab key held now went down with Shift: the release acts, and Shift may be
    // let go before Tab.
    std::optional<bool> tabBack_;
    // Shown before the window manager framed it.
    bool frameAwaited_ = false;
};

} // namespace zk
