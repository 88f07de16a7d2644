#include "MainWindow.h"

#include "AlgorithmAVRForm.h"
#include "HelpWindow.h"
#include "StatusPanel.h"
#include "StatusTips.h"
#include "ToolIcons.h"
#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ClicheTemplates.h"
#include "zentrik/chip/ui/ClicheForm.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/workspace/ui/AboutForm.h"
#include "zentrik/workspace/ui/EnviromentOptionsForm.h"
#include "zentrik/workspace/ui/PaintBox.h"
#include "zentrik/workspace/ui/PrintView.h"
#include "zentrik/workspace/ui/QtCanvas.h"
#include "zentrik/workspace/ui/QtText.h"
#include "zentrik/workspace/ui/SearchForm.h"
#include "zentrik/workspace/ui/SearchInDataTableForm.h"
#include "zentrik/workspace/ui/WindowFrame.h"
#include "common/CodePage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace zk {

namespace {

using C = TComponent;
using K = IAlgorithmView::TInsert;

constexpr int kHintMilliseconds = 20000;
constexpr int kBlinkMilliseconds = 500;

QSettings Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik")); }

} // namespace

TMainWindow::TMainWindow()
    : tabs_(new QTabBar), xScroll_(new QScrollBar(Qt::Horizontal)),
      yScroll_(new QScrollBar(Qt::Vertical)), message_(new TStatusPanel) {
    setWindowTitle(QStringLiteral("Zentrik"));
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_->setParent(central);
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->setExpanding(false);
    tabs_->setDocumentMode(true);
    column->addWidget(tabs_);
    auto* panel = new QWidget(central);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    viewGrid_ = grid;
    xScroll_->setParent(panel);
    yScroll_->setParent(panel);
    for (QScrollBar* bar : {xScroll_, yScroll_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setRange(0, 1000);
    }
    auto* corner = new QWidget(panel);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    grid->addWidget(yScroll_, 0, 1);
    grid->addWidget(xScroll_, 1, 0);
    grid->addWidget(corner, 1, 1);
    column->addWidget(panel, 1);
    setCentralWidget(central);

    const int widths[3] = {80, 75, 90};
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panels_[i]);
    }
    statusBar()->addWidget(message_, 1);
    new TStatusTips(*statusBar());
    statusBar()->installEventFilter(this);
    message_->installEventFilter(this);

    blink_.setInterval(kBlinkMilliseconds);
    resize(800, 600);
}

TMainWindow::~TMainWindow() { qApp->removeEventFilter(this); }

void TMainWindow::Command(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EMessage&) {
        // Already beeped and shown in panel 3.
    } catch (const EAbsentOperation&) {
        // Already said in its box.
    } catch (const std::exception& error) {
        if (ui_) ui_->ShowError(error.what());
    } catch (...) {
        if (ui_) ui_->ShowError(LanguageText("Unknown error", "Неизвестная ошибка"));
    }
}

QAction* TMainWindow::Item(C component, QMenu* menu, const QKeySequence& key, std::function<void()> handler) {
    auto* action = new QAction(FromCore(TAlgorithmTools::EnglishText(component)), this);
    if (!key.isEmpty()) action->setShortcut(key);
    if (handler) connect(action, &QAction::triggered, this, [this, handler] { Command(handler); });
    menu->addAction(action);
    actions_[static_cast<size_t>(component)] = action;
    return action;
}

QMenu* TMainWindow::SubMenu(C component, QMenu* parent) {
    auto* menu = new QMenu(FromCore(TAlgorithmTools::EnglishText(component)), this);
    // A disabled item's tool tip says why: a disabled item shows no status tip.
    menu->setToolTipsVisible(true);
    if (parent) parent->addMenu(menu);
    actions_[static_cast<size_t>(component)] = menu->menuAction();
    return menu;
}

QAction* TMainWindow::Button(C component, QToolBar* bar, std::function<void()> handler) {
    auto* action = new QAction(ToolIcon(component), FromCore(TAlgorithmTools::EnglishText(component)), this);
    connect(action, &QAction::triggered, this, [this, handler] { Command(handler); });
    bar->addAction(action);
    if (QWidget* button = bar->widgetForAction(action)) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTipDuration(kHintMilliseconds);
    }
    actions_[static_cast<size_t>(component)] = action;
    return action;
}

void TMainWindow::Bind(TController& controller, TAlgorithmAVRForm& family, IUi& ui, TDB& db, TWPage& page,
                       const TDialogModels& dialogs, std::function<QPrinter&()> printer) {
    controller_ = &controller;
    family_ = &family;
    ui_ = &ui;
    db_ = &db;
    printer_ = std::move(printer);
    options_ = new TEnviromentOptionsForm(dialogs.Options, this);
    controller.BindEnvironmentOptions(options_);
    search_ = new TSearchForm(dialogs.Search, this);
    dialogs.Search.BindDialog(search_);
    tableSearch_ = new TSearchInDataTableForm(this);
    family.FollowLanguage([this](char letter) {
        options_->SetLanguage(letter);
        search_->SetLanguage(letter);
        tableSearch_->SetLanguage(letter);
    });
    templates_ = &dialogs.Templates;
    // The paint box comes with the controller whose views it shows.
    paintBox_ = new TPaintBox(controller, page, [this](const std::function<void()>& handler) { Command(handler); });
    viewGrid_->addWidget(paintBox_, 0, 0);
    paintBox_->TakeSize();
    paintBox_->ScrollBarsChanged = [this](const TScrollBars& bars) {
        const std::pair<QScrollBar*, std::pair<int, int>> settings[] = {
            {xScroll_, {bars.HorizontalMax, bars.HorizontalPosition}},
            {yScroll_, {bars.VerticalMax, bars.VerticalPosition}}};
        for (const auto& [bar, range] : settings) {
            const QSignalBlocker block(bar);
            bar->setRange(0, std::max(range.first, range.second));
            bar->setValue(range.second);
        }
    };
    paintBox_->Wheeled = [this](int rows) { yScroll_->setValue(yScroll_->value() + rows); };
    paintBox_->RightPressed = [this](const QPoint& at) { popup_->popup(at); };
    controller.BindPrinting(this);
    BuildMenus();
    BuildDebugMenus();
    BuildToolBars();
    BuildPopup();
    ShowLayout(false);

    // Hidden commands keep their keys through shortcuts of their own.
    auto* generate = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), this);
    connect(generate, &QShortcut::activated, this,
            [this] { Command([this] { controller_->DebugCommand(TDebugCommand::GenerateChipFile); }); });

    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { TabChanged(tab); });
    connect(xScroll_, &QScrollBar::valueChanged, this,
            [this](int value) { Command([this, value] { controller_->ScrollToColumn(value); }); });
    connect(yScroll_, &QScrollBar::valueChanged, this,
            [this](int value) { Command([this, value] { controller_->ScrollToRow(value); }); });

    connect(&blink_, &QTimer::timeout, this, [this] { Command([this] { controller_->BlinkCaret(); }); });
    // The caret rests while another program has the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            blink_.start();
        else
            blink_.stop();
    });
    blink_.start();
    qApp->installEventFilter(this);
    ClampToScreen();
}

void TMainWindow::BuildMenus() {
    TController& c = *controller_;
    auto* file = SubMenu(C::FileMenu, nullptr);
    Item(C::NewMenu, file, {}, [&c] { c.NewProject(); });
    Item(C::OpenMenu, file, {}, [&c] { c.Open(); });
    Item(C::ReopenMenu, file, {}, {});
    Item(C::SaveMenu, file, {}, [&c] { c.Save(); });
    Item(C::SaveAsMenu, file, {}, [&c] { c.SaveAs(); });
    Item(C::SaveAllMenu, file, {}, [&c] { c.SaveAll(); });
    file->addSeparator();
    Item(C::CloseMenu, file, {}, [&c] { c.CloseCommand(); });
    Item(C::CloseProjectMenu, file, {}, [&c] { c.CloseProject(); });
    file->addSeparator();
    auto* print = SubMenu(C::PrintMenu, file);
    Item(C::ToPrinterMenu, print, {}, [&c] { c.Print(); });
    Item(C::ToMetafileMenu, print, {}, [&c] { c.PrintToMetafile(); });
    Item(C::GenerateChipMenu, file, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), {});
    Item(C::GenerateHelpMenu, file, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), {});
    file->addSeparator();
    Item(C::ExitMenu, file, {}, [this] { close(); });

    auto* edit = SubMenu(C::EditMenu, nullptr);
    Item(C::CutMenu, edit, QKeySequence(Qt::CTRL | Qt::Key_X), [&c] { c.Cut(); });
    Item(C::CopyMenu, edit, QKeySequence(Qt::CTRL | Qt::Key_C), [&c] { c.Copy(); });
    Item(C::PasteMenu, edit, QKeySequence(Qt::CTRL | Qt::Key_V), [&c] { c.Paste(); });
    Item(C::DeleteSelectedMenu, edit, QKeySequence(Qt::CTRL | Qt::Key_Delete), [&c] { c.DeleteSelected(); });
    edit->addSeparator();
    Item(C::UndoMenu, edit, QKeySequence(Qt::ALT | Qt::Key_Backspace), [&c] { c.Undo(); });
    Item(C::SelectAllMenu, edit, {}, {});
    Item(C::RecombinationMenu, edit, {}, {});
    // Cut and Paste depend on the editor's clipboard state when the menu opens.
    connect(edit, &QMenu::aboutToShow, this, [this] { Command([this] { controller_->UpdateMenus(); }); });

    auto* view = SubMenu(C::ViewMenu, nullptr);
    Item(C::ToggleAlgorithmDataMenu, view, QKeySequence(Qt::Key_F12), [&c] { c.ToggleView(); });
    Item(C::TemplatesMenu, view, {}, [this] { ShowCliches(); });

    auto* search = SubMenu(C::SearchMenu, nullptr);
    Item(C::FindMenu, search, QKeySequence(Qt::CTRL | Qt::Key_F), [&c] { c.Find(); });
    Item(C::SearchAgainMenu, search, QKeySequence(Qt::Key_F3), [&c] { c.SearchAgain(); });

    auto* object = SubMenu(C::ObjectMenu, nullptr);
    const std::tuple<C, Qt::Key, K> inserts[] = {
        {C::TextMenu, Qt::Key_T, K::Text},           {C::VertexMenu, Qt::Key_V, K::Vertex},
        {C::FieldMenu, Qt::Key_F, K::Field},         {C::LabelMenu, Qt::Key_L, K::Label},
        {C::ConditionMenu, Qt::Key_C, K::Condition}, {C::JMPVectorMenu, Qt::Key_J, K::JmpVector},
        {C::SetterMenu, Qt::Key_S, K::Setter}};
    for (const auto& [component, key, kind] : inserts)
        Item(component, object, QKeySequence(Qt::ALT | key), [&c, kind] { c.Insert(kind); });
    object->addSeparator();
    Item(C::EnableDisableMenu, object, QKeySequence(Qt::Key_F4), [&c] { c.EnableDisable(); });
    Item(C::AsOperatorAsMacroMenu, object, QKeySequence(Qt::Key_F2), [&c] { c.ToggleAsMacro(); });
    Item(C::LongBranchMenu, object, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J), [&c] { c.ToggleLongBranch(); });
    Item(C::MirrorMenu, object, QKeySequence(Qt::CTRL | Qt::Key_M), [&c] { c.Mirror(); });
    interruptMenu_ = SubMenu(C::InterruptVectorsMenu, object);
    for (int i = 0; i < TChip::kMaxVectors; ++i) {
        QAction* item = interruptMenu_->addAction(QString());
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, item] {
            const std::string name = item->data().toByteArray().toStdString();
            Command([this, &name] { controller_->EnterName(name); });
        });
    }

    auto* run = SubMenu(C::RunMenu, nullptr);
    Item(C::CompileMenu, run, QKeySequence(Qt::CTRL | Qt::Key_F9), [&c] { c.Compile(); });
    Item(C::RunwithSimulatorMenu, run, QKeySequence(Qt::Key_F9), [&c] { c.RunWithSimulator(); });
    Item(C::RunWithMonitorChipMenu, run, QKeySequence(Qt::SHIFT | Qt::Key_F9), [&c] { c.StartMonitorChip(); });
    Item(C::RunwithChipMenu, run, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9), [&c] { c.RunWithChip(); });
    Item(C::ResetChipMenu, run, QKeySequence(Qt::Key_F10), [&c] { c.DebugCommand(TDebugCommand::ResetChip); });
    auto* stopPoints = SubMenu(C::StopPointsMenu, run);
    Item(C::AddDeleteStopPointMenu, stopPoints, QKeySequence(Qt::Key_F5), [&c] { c.AddDeleteStopPoint(); });
    Item(C::DeleteAllStopPointsMenu, stopPoints, QKeySequence(Qt::CTRL | Qt::Key_F5), [&c] { c.DeleteAllStopPoints(); });

    auto* options = SubMenu(C::OptionsMenu, nullptr);
    Item(C::EnviromentOptionsMenu, options, {}, [&c] { c.EnvironmentOptions(); });
    Item(C::ProjectOptionsMenu, options, {}, {});
    Item(C::UnInstallMenu, options, {}, {});

    auto* help = SubMenu(C::HelpGroupMenu, nullptr);
    Item(C::HelpMenu, help, QKeySequence(Qt::Key_F1), [this] { ShowHelp(); });
    // F1 also in the debugging layout, whose menus have no "?".
    addAction(Action(C::HelpMenu));
    Item(C::AboutMenu, help, {}, [this] { ShowAbout(); });

    editMenus_ = {file, edit, view, search, object, run, options, help};
}

void TMainWindow::BuildDebugMenus() {
    TController& c = *controller_;
    auto* debug = SubMenu(C::DebugMenu, nullptr);
    Item(C::CloseDebugMenu, debug, {}, [&c] { c.CloseSimulator(); });
    auto* run = SubMenu(C::RunDebug_Menu, nullptr);
    const std::tuple<C, Qt::Key, TDebugCommand> steps[] = {
        {C::ResetDebugMenu, Qt::Key_F10, TDebugCommand::Reset},
        {C::RunDebugMenu, Qt::Key_F9, TDebugCommand::Run},
        {C::StopDebugMenu, Qt::Key_F2, TDebugCommand::Stop},
        {C::TraceIntoDebugMenu, Qt::Key_F7, TDebugCommand::TraceInto},
        {C::TraceOverDebugMenu, Qt::Key_F8, TDebugCommand::TraceOver},
        {C::TraceOutDebugMenu, Qt::Key_F6, TDebugCommand::TraceOut}};
    for (const auto& [component, key, command] : steps)
        Item(component, run, QKeySequence(key), [&c, command] { c.DebugCommand(command); });
    auto* stopPoints = SubMenu(C::DebugStopPointsMenu, nullptr);
    Item(C::DebugAddDeleteBreakPointsMenu, stopPoints, QKeySequence(Qt::Key_F5), [&c] { c.AddDeleteStopPoint(); });
    Item(C::DebugDeleteAllBreakPointsMenu, stopPoints, QKeySequence(Qt::CTRL | Qt::Key_F5),
         [&c] { c.DeleteAllStopPoints(); });
    // The processor and working-register windows put their items after the separator,
    // before the groups of the others.
    auto* view = SubMenu(C::DebugViewMenu, nullptr);
    Item(C::DebugToggleAlgorithmDataMenu, view, QKeySequence(Qt::Key_F12), [&c] { c.ToggleView(); });
    view->addSeparator();
    const C groups[] = {C::DebugIORegistersMenu, C::DebugEEPROMMenu, C::DebugSRAMMenu, C::DebugProgramMenu,
                        C::DebugTimersMenu, C::DebugInterruptsMenu};
    for (size_t i = 0; i < std::size(groups); ++i) debugGroupMenus_[i] = SubMenu(groups[i], view);
    debugViewMenu_ = view;
    debugMenus_ = {debug, run, stopPoints, view};
}

void TMainWindow::BuildToolBars() {
    TController& c = *controller_;
    mainToolBar_ = addToolBar(QStringLiteral("MainToolBar"));
    debugToolBar_ = addToolBar(QStringLiteral("DebugToolBar"));
    for (QToolBar* bar : {mainToolBar_, debugToolBar_}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setIconSize(QSize(24, 24));
        bar->toggleViewAction()->setEnabled(false);
    }
    setContextMenuPolicy(Qt::NoContextMenu);
    QToolBar* b = mainToolBar_;
    Button(C::OpenToolButton, b, [&c] { c.Open(); });
    Button(C::SaveToolButton, b, [&c] { c.Save(); });
    Button(C::SaveAllToolButton, b, [&c] { c.SaveAll(); });
    b->addSeparator();
    Button(C::ToggleAlgorithmDataToolButton, b, [&c] { c.ToggleView(); });
    b->addSeparator();
    const std::pair<C, K> inserts[] = {{C::TextObjToolButton, K::Text},           {C::VertexObjToolButton, K::Vertex},
                                       {C::FieldObjToolButton, K::Field},         {C::LabelObjToolButton, K::Label},
                                       {C::ConditionObjToolButton, K::Condition}, {C::JmpVectorObjToolButton, K::JmpVector},
                                       {C::SetterObjToolButton, K::Setter}};
    for (const auto& [component, kind] : inserts) Button(component, b, [&c, kind] { c.Insert(kind); });
    b->addSeparator();
    Button(C::UndoToolButton, b, [&c] { c.Undo(); });
    b->addSeparator();
    Button(C::CompileToolButton, b, [&c] { c.Compile(); });
    Button(C::RunWithSimulatorToolButton, b, [&c] { c.RunWithSimulator(); });
    Button(C::RunWithChipToolButton, b, [&c] { c.RunWithChip(); });
    Button(C::RunWithMonitorChipToolButton, b, [&c] { c.StartMonitorChip(); });

    QToolBar* d = debugToolBar_;
    const std::pair<C, TDebugCommand> steps[] = {
        {C::ResetDebugToolButton, TDebugCommand::Reset},         {C::RunDebugToolButton, TDebugCommand::Run},
        {C::StopDebugToolButton, TDebugCommand::Stop},           {C::TraceIntoDebugToolButton, TDebugCommand::TraceInto},
        {C::TraceOverDebugToolButton, TDebugCommand::TraceOver}, {C::TraceOutDebugToolButton, TDebugCommand::TraceOut}};
    for (const auto& [component, command] : steps) Button(component, d, [&c, command] { c.DebugCommand(command); });
    d->addSeparator();
    Button(C::CloseDebugToolButton, d, [&c] { c.CloseSimulator(); });
    Button(C::ToggleAlgorithmDataDebugToolButton, d, [&c] { c.ToggleView(); });
}

void TMainWindow::BuildPopup() {
    TController& c = *controller_;
    popup_ = new QMenu(this);
    Item(C::ClosePagePopUpMenu, popup_, {}, [&c] { c.CloseCommand(); });
    Item(C::ToggleAlgorithmDataPopupMenu, popup_, {}, [&c] { c.ToggleView(); });
    Item(C::EnviromentOptionsPopUpmenu, popup_, {}, [&c] { c.EnvironmentOptions(); });
    Item(C::ProjectOptionsPopUpMenu, popup_, {}, {});
}

void TMainWindow::FillInterruptVectors() {
    if (!interruptMenu_) return;
    const std::vector<TAlgorithmAVRForm::TVectorItem> vectors = family_->InterruptVectors();
    const QList<QAction*> items = interruptMenu_->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool used = i < static_cast<qsizetype>(vectors.size());
        const TAlgorithmAVRForm::TVectorItem vector = used ? vectors[static_cast<size_t>(i)] : TAlgorithmAVRForm::TVectorItem{};
        // A chip file's caption is plain text, never a mnemonic.
        items[i]->setText(FromCore(vector.Caption.empty() ? vector.Name : vector.Caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        items[i]->setData(QByteArray::fromStdString(vector.Name));
        items[i]->setVisible(used);
    }
}

void TMainWindow::BindProjectOptions(std::function<void()> show) {
    for (C item : {C::ProjectOptionsMenu, C::ProjectOptionsPopUpMenu})
        connect(Action(item), &QAction::triggered, this, [this, show] { Command(show); });
}

void TMainWindow::BindCommand(C component, std::function<void()> handler) {
    connect(Action(component), &QAction::triggered, this, [this, handler] { Command(handler); });
}

void TMainWindow::ShowLayout(bool debug) {
    debugLayout_ = debug;
    menuBar()->clear();
    for (QMenu* menu : debug ? debugMenus_ : editMenus_) menuBar()->addMenu(menu);
    mainToolBar_->setVisible(!debug);
    debugToolBar_->setVisible(debug);
}

void TMainWindow::ApplyMenuState(const TMenuState& state) {
    for (size_t i = 0; i < actions_.size(); ++i) {
        QAction* action = actions_[i];
        if (!action) continue;
        const C component = static_cast<C>(i);
        action->setEnabled(state.Enabled[i]);
        action->setVisible(state.Visible[i]);
        const QString text = FromCore(state.Text[i]);
        if (IsToolButton(component))
            action->setToolTip(text);
        else
            action->setText(text);
    }
    const QString chipPortTip = FromCore(state.ChipPortTip);
    if (!chipPortTip.isEmpty())
        for (C component : {C::RunwithChipMenu, C::RunWithChipToolButton, C::RunWithMonitorChipMenu,
                            C::RunWithMonitorChipToolButton, C::ResetChipMenu})
            if (QAction* action = Action(component)) {
                action->setEnabled(false);
                action->setStatusTip(chipPortTip);
                // A tool button's tip names its command; it says why as the menu item's does.
                action->setToolTip(IsToolButton(component)
                                       ? FromCore(state.Text[static_cast<size_t>(component)]) + QLatin1Char('\n') + chipPortTip
                                       : chipPortTip);
            }
    for (size_t i = 0; i < panels_.size(); ++i) panels_[i]->setText(FromCore(state.Panels[i]));
    if (QAction* uninstall = Action(C::UnInstallMenu)) {
        uninstall->setStatusTip(FromCore(state.UninstallTip));
        uninstall->setToolTip(FromCore(state.UninstallTip));
    }
    if (state.DebugLayout != debugLayout_ && mainToolBar_) ShowLayout(state.DebugLayout);
    if (help_ && family_) help_->SetLanguage(family_->Language());
    // The cliche window shows the chip of the moment.
    if (cliches_) cliches_->PaintBox().update();
}

void TMainWindow::Beep() { QApplication::beep(); }

void TMainWindow::ShowStatusMessage(const std::string& text) { message_->SetText(FromCore(text)); }

int TMainWindow::Count() const { return tabs_->count(); }

int TMainWindow::Selected() const { return tabs_->currentIndex(); }

int TMainWindow::Add(const std::string& text) {
    const QSignalBlocker block(tabs_);
    return tabs_->addTab(QString::fromStdString(text));
}

void TMainWindow::Remove(int tab) {
    const QSignalBlocker block(tabs_);
    tabs_->removeTab(tab);
}

void TMainWindow::Select(int tab) {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(tab);
}

void TMainWindow::SetText(int tab, const std::string& text) { tabs_->setTabText(tab, QString::fromStdString(text)); }

std::string TMainWindow::ProgramTitle() const {
    return family_ ? family_->GetProgramTitle() : std::string("Zentrik");
}

void TMainWindow::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TMainWindow::Print(IPrintableView& view, const std::string& file) {
    QPrinter& printer = printer_();
    if (file.empty()) return PrintView(view, printer, paintBox_->logicalDpiX());
    // The dialog offers the user's own name again next time.
    const auto restore = qScopeGuard([&printer, chosen = printer.outputFileName()] { printer.setOutputFileName(chosen); });
    printer.setOutputFileName(QString::fromStdString(file));
    PrintView(view, printer, paintBox_->logicalDpiX());
}

void TMainWindow::ShowHelp(const QString& page) {
    if (!help_) {
        help_ = new THelpWindow(this);
        PlaceOverWindow(*help_);
    }
    QString shown = page;
    if (shown.isEmpty() && controller_->Mode == TController::kMonitor)
        shown = QStringLiteral("onchip.html");
    else if (shown.isEmpty() && debugLayout_)
        shown = QStringLiteral("running.html");
    help_->Open(family_->Language(), shown);
}

void TMainWindow::ShowAbout() {
    TAboutForm about(family_->GetProgramTitle(), *ui_, this);
    about.exec();
}

void TMainWindow::ShowCliches() {
    if (!cliches_) {
        cliches_ = new TClicheForm(
            *templates_, [this] { Command([this] { templates_->Insert(*controller_); }); }, this);
        PlaceOverWindow(*cliches_);
    }
    cliches_->show();
    cliches_->raise();
    cliches_->activateWindow();
}

std::string TMainWindow::ReadSettings() {
    QSettings settings = Settings();
    const QString language = settings.value(QStringLiteral("General/Language")).toString();
    family_->SetLanguage(language.startsWith(QLatin1Char('R'), Qt::CaseInsensitive) ? 'R' : 'E');
    autoLoad_ = settings.value(QStringLiteral("General/AutoLoad")).toString().toStdString();
    return autoLoad_;
}

void TMainWindow::KeepAutoLoad(bool keep) { keepAutoLoad_ = keep; }

void TMainWindow::WriteSettings() {
    std::string autoLoad = keepAutoLoad_ ? autoLoad_ : std::string();
    // A first page never saved is no project to reopen: the one kept stays.
    for (int i = 0; db_ && i < db_->PageCount(); ++i)
        if (db_->Page(i)->TabIndex == 0 && !db_->Page(i)->FileName.empty()) autoLoad = db_->Page(i)->FileName;
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("General/AutoLoad"), QString::fromStdString(autoLoad));
    settings.setValue(QStringLiteral("General/Language"), QString(QLatin1Char(family_->Language())));
}

TPlacement TMainWindow::Placement() const { return {x(), y(), width(), height()}; }

// Stored numbers come onto the desktop first: Qt's rectangle arithmetic must never see a
// place near the ends of an int.
void TMainWindow::SetPlacement(const TPlacement& placement) {
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    const TPlacement place = ClampToArea(placement, ToPlacement(desktop));
    move(place.Left, place.Top);
    resize(place.Width, place.Height);
    ClampToScreen();
}

TPlacement TMainWindow::DefaultPlacement() const {
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->geometry();
    const int width = static_cast<int>(std::lround(screen.width() * 0.75));
    const int height = static_cast<int>(std::lround(screen.height() * 0.75));
    return {screen.x() + (screen.width() - width) / 2, screen.y() + (screen.height() - height) / 2, width, height};
}

// The whole frame, title bar and borders, goes inside the work area. Move places the frame.
void TMainWindow::ClampToScreen() {
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const TFrameMargins frame = WindowFrame(*this, nullptr);
    const TPlacement client = ToPlacement(geometry());
    const TPlacement clamped = ClampToArea(client, ToPlacement(area), frame);
    if (clamped == client) return;
    move(clamped.Left - frame.Left, clamped.Top - frame.Top);
    resize(clamped.Width, clamped.Height);
}

// A window of its own opens first over the middle of the main window, wholly on the
// screen; its frame, not known before it shows, is taken to be the main window's.
void TMainWindow::PlaceOverWindow(QWidget& window) const {
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const TFrameMargins frame = WindowFrame(window, this);
    QRect place(QPoint(), window.size());
    place.moveCenter(frameGeometry().center());
    const TPlacement clamped = ClampToArea(ToPlacement(place), ToPlacement(area), frame);
    window.move(clamped.Left - frame.Left, clamped.Top - frame.Top);
    const QSize size(clamped.Width, clamped.Height);
    if (size != window.size()) window.resize(size);
}

void TMainWindow::RequestClose() {
    QTimer::singleShot(0, this, [this] { close(); });
}

// The window manager frames the window only after it shows: the frame is counted again
// when it first comes.
void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    frameAwaited_ = frameGeometry() == geometry();
    ClampToScreen();
}

void TMainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!frameAwaited_ || frameGeometry() == geometry()) return;
    frameAwaited_ = false;
    ClampToScreen();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    bool allowed = true;
    Command([&] { allowed = controller_->CloseQuery(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    WriteSettings();
    if (help_) help_->close();
    event->accept();
}

void TMainWindow::TabChanged(int tab) {
    Command([this, tab] {
        if (controller_->PageChanging()) {
            controller_->PageChanged();
            return;
        }
        // A fragment being placed keeps its page: the old tab comes back, saying nothing.
        const TPg* current = db_->CurrentPage();
        if (!current || current->TabIndex == tab) return;
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(current->TabIndex);
    });
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == statusBar() || watched == message_) && event->type() == QEvent::MouseButtonDblClick) {
        if (!message_->Text().isEmpty() && ui_)
            ui_->ShowError(CodePage::FromUtf8(message_->Text().toStdString()));
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !controller_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const bool back = key->key() == Qt::Key_Backtab || modifiers == Qt::ShiftModifier;
    if (event->type() == QEvent::KeyRelease) {
        // Tab acts on release and never moves the focus.
        if (!tab || key->isAutoRepeat()) return false;
        Command([&] {
            // The direction the key went down with; a release alone says it itself.
            if (std::exchange(tabBack_, std::nullopt).value_or(back))
                controller_->ShiftTabKey();
            else
                controller_->TabKey();
            if (controller_->Mode != TController::kDragging) controller_->UpdateMenus();
        });
        return true;
    }
    if (tab) {
        if (!key->isAutoRepeat()) tabBack_ = back;
        return true;
    }
    bool handled = false;
    Command([&] {
        handled = KeyDown(key->key(), modifiers, key->text());
        if (handled && controller_->Mode != TController::kDragging) controller_->UpdateMenus();
    });
    return handled;
}

bool TMainWindow::KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    TController& c = *controller_;
    using A = IAlgorithmView;
    const auto editor = [&c](void (A::*action)()) { c.EditorKey([action](A& e) { (e.*action)(); }); };
    const auto vector = [&c](int dx, int dy) { c.EditorKey([dx, dy](A& e) { e.EditVector(dx, dy); }); };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
    struct TRow {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::function<void()> Action;
    };
    const TRow rows[] = {
        {Qt::Key_Backspace, none, [&] { c.BackspaceKey(); }},
        {Qt::Key_Delete, none, [&] { c.DeleteKey(); }},
        {Qt::Key_Return, none, [&] { c.EnterKey(); }},
        {Qt::Key_Enter, none, [&] { c.EnterKey(); }},
        {Qt::Key_Escape, none, [&] { c.EscapeKey(); }},
        {Qt::Key_PageUp, none, [&] { editor(&A::ChainUp); }},
        {Qt::Key_PageDown, none, [&] { editor(&A::ChainDown); }},
        {Qt::Key_Home, none, [&] { c.HomeKey(); }},
        {Qt::Key_End, none, [&] { c.EndKey(); }},
        {Qt::Key_Left, none, [&] { c.LeftKey(); }},
        {Qt::Key_Right, none, [&] { c.RightKey(); }},
        {Qt::Key_Up, none, [&] { c.UpKey(); }},
        {Qt::Key_Down, none, [&] { c.DownKey(); }},
        {Qt::Key_Insert, none, [&] { c.InsertKey(); }},
        {Qt::Key_Return, shift, [&] { c.ShiftEnterKey(); }},
        {Qt::Key_Enter, shift, [&] { c.ShiftEnterKey(); }},
        {Qt::Key_Home, shift, [&] { c.ShiftHomeKey(); }},
        {Qt::Key_End, shift, [&] { c.ShiftEndKey(); }},
        {Qt::Key_Left, shift, [&] { c.ShiftLeftKey(); }},
        {Qt::Key_Right, shift, [&] { c.ShiftRightKey(); }},
        {Qt::Key_Up, shift, [&] { c.ShiftUpKey(); }},
        {Qt::Key_Down, shift, [&] { c.ShiftDownKey(); }},
        {Qt::Key_Insert, shift, [&] { c.Paste(); }},
        {Qt::Key_Delete, shift, [&] { c.Cut(); }},
        {Qt::Key_Right, alt, [&] { vector(1, 0); }},
        {Qt::Key_Down, alt, [&] { vector(0, 1); }},
        {Qt::Key_Left, alt, [&] { vector(-1, 0); }},
        {Qt::Key_Up, alt, [&] { vector(0, -1); }},
        {Qt::Key_Backspace, alt, [&] { c.Undo(); }},
        {Qt::Key_PageUp, ctrl, [&] { editor(&A::PageStart); }},
        {Qt::Key_PageDown, ctrl, [&] { editor(&A::PageEnd); }},
        {Qt::Key_Left, ctrl, [&] { editor(&A::NudgeLeft); }},
        {Qt::Key_Right, ctrl, [&] { editor(&A::NudgeRight); }},
        {Qt::Key_Up, ctrl, [&] { editor(&A::NudgeUp); }},
        {Qt::Key_Down, ctrl, [&] { editor(&A::NudgeDown); }},
        {Qt::Key_Insert, ctrl, [&] { c.Copy(); }},
        {Qt::Key_Up, ctrl | shift, [&] { editor(&A::InsertRowAbove); }},
        {Qt::Key_Down, ctrl | shift, [&] { editor(&A::InsertRowBelow); }},
    };
    for (const TRow& row : rows)
        if (row.Key == key && row.Modifiers == modifiers) {
            row.Action();
            return true;
        }
    // A typed character goes to the views when the code page has it.
    if (text.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const std::string utf8 = text.toStdString();
    const std::string bytes = CodePage::FromUtf8(utf8);
    if (bytes.size() != 1 || static_cast<unsigned char>(bytes[0]) < 0x20) return false;
    if (bytes[0] == '?' && utf8 != "?") return false;
    c.KeyPress(bytes[0]);
    return true;
}

} // namespace zk
