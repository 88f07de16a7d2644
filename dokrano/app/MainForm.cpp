#include "MainForm.h"

#include <algorithm>

#include "NewSelectForm.h"
#include "common/DataDir.h"
#include "common/FileIdentity.h"
#include "common/FileRead.h"
#include "common/FileWrite.h"
#include "dokrano/DkFile.h"
#include "dokrano/ui/AssembledForm.h"
#include "dokrano/ui/DkSettings.h"
#include "dokrano/ui/TableSizeForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QBitmap>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace zk::dokrano {

namespace {

constexpr int StatusBarHeight = 27;

// The status glyphs: 0 idle, 1 saving, 2 a document at work, 3 a new document. The bottom-left
// pixel's colour is transparent.
QList<QImage> StatusGlyphs() {
    QList<QImage> glyphs;
    const QColor key(0xff, 0, 0xff);
    for (int n = 0; n < 4; ++n) {
        QImage image(18, 18, QImage::Format_RGB32);
        image.fill(key);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (n) {
        case 0:
            painter.setPen(Qt::darkGray);
            painter.setBrush(QColor(0xc0, 0xc0, 0xc0));
            painter.drawEllipse(QRectF(4.5, 4.5, 9, 9));
            break;
        case 1: // a disk
            painter.setPen(Qt::black);
            painter.setBrush(QColor(0x20, 0x40, 0xa0));
            painter.drawRect(QRectF(2.5, 2.5, 13, 13));
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(5.5, 2.5, 7, 5));
            break;
        case 2: // a page
        case 3: // a page with a star
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawPolygon(QPolygonF({{3.5, 1.5}, {11.5, 1.5}, {14.5, 4.5}, {14.5, 16.5}, {3.5, 16.5}}));
            for (int line = 0; line < 3; ++line) painter.drawLine(QPointF(5.5, 7.5 + 3 * line), QPointF(12.5, 7.5 + 3 * line));
            if (n == 3) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xe0, 0xa0, 0));
                QPolygonF star;
                for (int i = 0; i < 10; ++i) {
                    const double r = i % 2 ? 2.2 : 5.0, a = M_PI / 5 * i - M_PI / 2;
                    star << QPointF(12 + r * std::cos(a), 6 + r * std::sin(a));
                }
                painter.drawPolygon(star);
            }
            break;
        }
        painter.end();
        image.setPixelColor(0, image.height() - 1, key);
        glyphs << image;
    }
    return glyphs;
}

// "Экспорт": a page with an arrow leaving it, unlike the save button's disk.
QIcon ExportIcon() {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({{2.5, 1.5}, {12.5, 1.5}, {16.5, 5.5}, {16.5, 22.5}, {2.5, 22.5}}));
    for (int line = 0; line < 4; ++line) painter.drawLine(QPointF(5.5, 8.5 + 3 * line), QPointF(11.5, 8.5 + 3 * line));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x10, 0x90, 0x30));
    painter.drawPolygon(QPolygonF({{9, 14}, {16, 14}, {16, 10}, {23, 16.5}, {16, 23}, {16, 19}, {9, 19}}));
    painter.end();
    return QIcon(pixmap);
}

// The assembly's progress on the status bar: the progress panel, the stage in the second
// panel and the item in the third; all cleared and hidden again at the end.
class TStatusProgress final : public IAssemblyProgress {
public:
    TStatusProgress(TepStatusProgressPanel& bar, TepStatusPanel& stage, TepStatusPanel& item)
        : bar_(bar), stage_(stage), item_(item) {}
    ~TStatusProgress() override {
        bar_.SetText(QString());
        bar_.SetProgress(0);
        stage_.SetText(QString());
        item_.SetText(QString());
        bar_.hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    TStatusProgress(const TStatusProgress&) = delete;
    TStatusProgress& operator=(const TStatusProgress&) = delete;

    void Start(int steps) override {
        bar_.show();
        bar_.SetText(QString());
        bar_.SetMinValue(0);
        bar_.SetProgress(0);
        bar_.SetMaxValue(steps);
    }
    void Stage(const QString& text) override { stage_.SetText(text); }
    void Step(const QString& heading) override {
        bar_.SetProgress(bar_.Progress() + 1);
        item_.SetText(heading);
        if (!pumped_.isValid() || pumped_.elapsed() >= 15) Pump();
    }

private:
    // Repaints show the progress; the user's input waits.
    void Pump() {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        pumped_.start();
    }

    TepStatusProgressPanel& bar_;
    TepStatusPanel& stage_;
    TepStatusPanel& item_;
    QElapsedTimer pumped_;
};

// A window disabled for the length of a scope.
class TDisabledScope {
public:
    explicit TDisabledScope(QWidget& window) : window_(window) { window_.setEnabled(false); }
    ~TDisabledScope() { window_.setEnabled(true); }
    TDisabledScope(const TDisabledScope&) = delete;
    TDisabledScope& operator=(const TDisabledScope&) = delete;

private:
    QWidget& window_;
};

// Sets a flag for the length of a scope.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

// Whether the window holds the file, by any path to it.
bool Holds(const TForm1& form, const QString& file) {
    return !form.FilePath().isEmpty() && IsSameFile(form.FilePath().toStdString(), file.toStdString());
}

} // namespace

TMainForm::TMainForm(IDkUi* ui, const QString& dataFolder, const QString& documentsFolder)
    : qtUi_(ui ? nullptr : std::make_unique<TQtDkUi>(this, documentsFolder)),
      ui_(ui ? *ui : *qtUi_),
      dataFolder_(dataFolder),
      documentsFolder_(documentsFolder),
      mdi_(new QMdiArea),
      glyphs_(StatusGlyphs()),
      newSelect_(new Tfrm_newselect(this)),
      tableSize_(new TForm5(this)) {
    setWindowTitle(QStringLiteral("Dokrano"));
    auto* host = new QWidget(this);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, StatusBarHeight);
    layout->addWidget(mdi_);
    setCentralWidget(host);
    mdi_->setParent(host);
    BuildStatusBar();
    BuildCommands();
    // Files handed over while a box asks the user something wait for the answer.
    queueWait_.setInterval(100);
    queueWait_.setSingleShot(true);
    connect(&queueWait_, &QTimer::timeout, this, [this] { OpenQueued(); });
    Timer_status.setInterval(1000);
    Timer_status.setSingleShot(true);
    connect(&Timer_status, &QTimer::timeout, this, [this] {
        epStatusPanel1->SetGlyph(StatusGlyphIndex >= 0 && StatusGlyphIndex < glyphs_.size() ? glyphs_[StatusGlyphIndex] : QImage());
    });
    epStatusPanel1->SetGlyph(glyphs_[0]);
    QPixmap icon = QPixmap::fromImage(glyphs_[2]);
    icon.setMask(icon.createMaskFromColor(glyphs_[2].pixelColor(0, glyphs_[2].height() - 1)));
    setWindowIcon(QIcon(icon));
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        Guard([&] {
            if (auto* form = window ? qobject_cast<TForm1*>(window->widget()) : nullptr) form->Activated();
            UpdateCommands();
        });
    });
    const QByteArray bars = ReadBarLayout(QStringLiteral("FormPositionBar"));
    if (!bars.isEmpty()) restoreState(bars);
    resize(1000, 720);
    UpdateCommands();
}

TMainForm::~TMainForm() {
    WriteBarLayout(QStringLiteral("FormPositionBar"), saveState());
    // The document windows go before this host does.
    for (QMdiSubWindow* window : mdi_->subWindowList()) window->disconnect(this);
    mdi_->disconnect(this);
    delete mdi_;
}

void TMainForm::BuildStatusBar() {
    AStatusBar1 = new TepStatusBar(centralWidget());
    AStatusBar1->resize(AStatusBar1->width(), StatusBarHeight);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(12);
    auto setUp = [&](TepStatusFramed* panel, int width, TAlign align, const QColor& inner) {
        panel->setFont(font);
        panel->SetFrameOffset(1);
        panel->SetFrameKind(fkLowered);
        panel->SetFrameOuterColor(clGray);
        panel->SetFrameInnerColor(inner);
        panel->resize(width, panel->height());
        panel->SetAlign(align);
    };
    const QColor highlight = palette().color(QPalette::Light);
    epStatusPanel1 = new TepStatusPanel(AStatusBar1);
    setUp(epStatusPanel1, 29, alLeft, highlight);
    AStatusPanel2 = new TepStatusPanel(AStatusBar1);
    setUp(AStatusPanel2, 200, alLeft, highlight);
    AStatusPanel2->SetNumGlyphs(2);
    AStatusPanel2->SetSpacing(3);
    AStatusProgressPanel2 = new TepStatusProgressPanel(AStatusBar1);
    setUp(AStatusProgressPanel2, 240, alLeft, Qt::white);
    AStatusProgressPanel2->SetBarKind(bk3DBar);
    AStatusProgressPanel2->SetBarColor(Qt::blue);
    AStatusProgressPanel2->SetBarTextColor(QColor(0xc0, 0xc0, 0xc0));
    AStatusProgressPanel2->SetPanelColor(palette().color(QPalette::Button));
    AStatusProgressPanel2->hide();
    AStatusPanel3 = new TepStatusPanel(AStatusBar1);
    setUp(AStatusPanel3, 100, alClient, highlight);
    AStatusBar1->AlignControls();
}

void TMainForm::Guard(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ui_.ShowError(QStringLiteral("Ошибка"), QString::fromLocal8Bit(e.what()));
    }
}

QAction* TMainForm::Command(const QString& text, const QString& hint, const QIcon& icon, const std::function<void()>& command) {
    auto* action = new QAction(icon, text, this);
    if (!hint.isEmpty()) action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, command] {
        Guard(command);
        UpdateCommands();
    });
    return action;
}

void TMainForm::BuildCommands() {
    auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    NewAction = Command(QStringLiteral("Новое ДК ..."), QStringLiteral("Новое ДК"), icon(QStyle::SP_FileIcon), [this] { NewDocumentDialog(); });
    NewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenAction = Command(QStringLiteral("&Открыть..."), QStringLiteral("Открыть ДК"), icon(QStyle::SP_DialogOpenButton), [this] { OpenFileDialog(); });
    OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveButtonAction = Command(QStringLiteral("Сохранить ДК"), QString(), icon(QStyle::SP_DialogSaveButton), [this] { SaveButtonClick(); });
    SaveAction = Command(QStringLiteral("Сохранить"), QString(), QIcon(), [this] { SaveActive(); });
    SaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsAction = Command(QStringLiteral("Сохранить как..."), QString(), QIcon(), [this] { SaveActiveAs(); });
    SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // The menu item is there for every window, the button only for a document window.
    ExportAction = Command(QStringLiteral("Экспорт ДК"), QString(), ExportIcon(), [this] { ExportActive(); });
    ExportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ExportButtonAction = Command(QStringLiteral("Экспорт"), QStringLiteral("Экспорт"), ExportIcon(), [this] { ExportActive(); });
    CloseAction = Command(QStringLiteral("Закрыть"), QStringLiteral("Закрыть ДК"), icon(QStyle::SP_DialogCloseButton), [this] { CloseActive(); });
    CloseAllAction = Command(QStringLiteral("Закрыть все"), QString(), QIcon(), [this] { CloseAll(); });
    ExitAction = Command(QStringLiteral("Выход"), QString(), QIcon(), [this] { close(); });
    ExitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    PreviousAction = Command(QStringLiteral("Предыдущий"), QString(), icon(QStyle::SP_ArrowLeft), [this] { mdi_->activatePreviousSubWindow(); });
    NextAction = Command(QStringLiteral("Следующий"), QString(), icon(QStyle::SP_ArrowRight), [this] { mdi_->activateNextSubWindow(); });
    CascadeAction = Command(QStringLiteral("Каскадом"), QString(), icon(QStyle::SP_TitleBarNormalButton), [this] { mdi_->cascadeSubWindows(); });
    TileAction = Command(QStringLiteral("Замостить"), QString(), icon(QStyle::SP_ToolBarVerticalExtensionButton), [this] { TileHorizontally(); });
    TileVerticalAction = Command(QStringLiteral("Замостить вертикально"), QString(), icon(QStyle::SP_ToolBarHorizontalExtensionButton), [this] { TileVertically(); });
    ArrangeAction = Command(QStringLiteral("Упорядочить значки"), QString(), QIcon(), [this] { ArrangeIcons(); });
    ShowMainBarAction = Command(QStringLiteral("Показать главную панель"), QString(), QIcon(), [this] { ShowMainPanels(); });
    ShowDocumentBarAction = Command(QStringLiteral("Показать панель ДК"), QString(), QIcon(), [this] { ShowDocumentPanels(); });
    HelpAction = Command(QStringLiteral("Справка"), QString(), QIcon(), [this] { ShowHelp(QStringLiteral("index.html")); });
    HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    AboutAction = Command(QStringLiteral("О программе"), QString(), QIcon(), [this] { ShowHelp(QStringLiteral("about.html")); });

    FileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    FileMenu->addActions({NewAction, OpenAction, SaveAction, SaveAsAction, ExportAction});
    FileMenu->addSeparator();
    FileMenu->addActions({CloseAction, CloseAllAction});
    FileMenu->addSeparator();
    FileMenu->addAction(ExitAction);
    ActionsMenu = menuBar()->addMenu(QStringLiteral("Действия"));
    ActionsMenu->addActions({PreviousAction, NextAction});
    WindowMenu = menuBar()->addMenu(QStringLiteral("Окно"));
    WindowMenu->addActions({CloseAction, CascadeAction, TileAction, TileVerticalAction, ShowMainBarAction, ShowDocumentBarAction});
    HelpMenu = menuBar()->addMenu(QStringLiteral("Помощь"));
    HelpMenu->addActions({HelpAction, AboutAction});

    PopupMenu = new QMenu(this);
    PopupMenu->addActions({ArrangeAction, CascadeAction, TileAction, CloseAction});
    mdi_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mdi_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PopupMenu->popup(mdi_->mapToGlobal(at)); });

    const QList<std::pair<QString, QList<QAction*>>> bars = {
        {QStringLiteral("Меню файл"), {NewAction, OpenAction, SaveButtonAction}},
        {QStringLiteral("Навигация"), {PreviousAction, NextAction, CloseAction}},
        {QStringLiteral("Расположение окон"), {CascadeAction, TileAction, TileVerticalAction}},
        {QStringLiteral("Экспорт"), {ExportButtonAction}},
    };
    int number = 1;
    for (const auto& [title, actions] : bars) {
        QToolBar* bar = addToolBar(title);
        bar->setObjectName(QStringLiteral("Panel%1").arg(number++));
        bar->addActions(actions);
        connect(bar, &QToolBar::visibilityChanged, this, [this] { UpdateCommands(); });
        Bars << bar;
    }
}

void TMainForm::ShowStatus(const QString& text) { AStatusPanel3->SetText(text); }

void TMainForm::SetSaveButton(bool enabled) { SaveButtonAction->setEnabled(enabled); }

void TMainForm::SetSaveCommands(bool enabled) {
    SaveButtonAction->setEnabled(enabled);
    SaveAction->setEnabled(enabled);
    SaveAsAction->setEnabled(enabled);
    ExportAction->setEnabled(enabled);
}

void TMainForm::AddWindow(QWidget* form) {
    QMdiSubWindow* window = mdi_->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QObject::destroyed, this, [this] { UpdateCommands(); });
    window->showMaximized();
    mdi_->setActiveSubWindow(window);
    UpdateCommands();
}

TForm1* TMainForm::CreateDocument(const QString& name) {
    auto* form = new TForm1(ui_, *this, name);
    AddWindow(form);
    return form;
}

TForm1* TMainForm::OpenDocument(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    // A second window on the file would save over the edits of the first.
    if (TForm1* open = DocumentOf(file)) {
        Activate(*open);
        return open;
    }
    TDocumentTree tree;
    try {
        tree = LoadFromFile(file.toStdString());
    } catch (const std::exception& e) {
        ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Ошибка загрузки ") + file + QStringLiteral("\n") + ErrorText(e));
        return nullptr;
    }
    auto* form = new TForm1(ui_, *this, file, std::move(tree));
    AddWindow(form);
    return form;
}

TForm1* TMainForm::DocumentOf(const QString& file) const {
    for (TForm1* form : Documents())
        if (Holds(*form, file)) return form;
    return nullptr;
}

bool TMainForm::OpenElsewhere(const QString& file, const TForm1& form) const {
    const QList<TForm1*> documents = Documents();
    return std::any_of(documents.begin(), documents.end(),
                       [&](const TForm1* other) { return other != &form && Holds(*other, file); });
}

void TMainForm::Activate(TForm1& form) {
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (window->widget() == &form) {
            if (window->isMinimized()) window->showNormal();
            mdi_->setActiveSubWindow(window);
        }
}

void TMainForm::QueueOpen(const QString& path) {
    if (!queued_.contains(path)) queued_ << path;
    OpenQueued();
}

void TMainForm::OpenQueued() {
    // An assembly runs the event loop for its progress; the files wait for its end.
    if (opening_ || Assembling) return;
    // So does a box that asks the user (a save question, a file dialog): a document opened
    // under it would change the windows the answer is about.
    if (QApplication::activeModalWidget()) {
        if (!queued_.isEmpty()) queueWait_.start();
        return;
    }
    const TFlagScope opening(opening_);
    while (!queued_.isEmpty()) {
        const QString next = queued_.takeFirst();
        Guard([&] { OpenDocument(next); });
    }
}

void TMainForm::CreateNew(const QString& name, TNewKind kind) {
    if (!IsBareFileName(name.toStdString())) {
        ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Название проекта должно быть именем файла, без папок: ") + name);
        return;
    }
    if (kind == TNewKind::Empty) {
        BlinkStatusGlyph(3);
        CreateDocument(name);
        SaveButtonAction->setEnabled(false);
        return;
    }
    const QString file = QDir(documentsFolder_).filePath(name + QStringLiteral(".dk"));
    if (IsNameTaken(file)) {
        ui_.ShowInformation(DkCaption, QStringLiteral("Файл ") + file + QStringLiteral(" уже есть; он не создан заново."));
        return;
    }
    const QString source = QDir(dataFolder_).filePath(kind == TNewKind::ProgramTemplate ? QStringLiteral("data_dk.dk") : QStringLiteral("data_site.dk"));
    try {
        QDir().mkpath(documentsFolder_);
        WriteFileReplacing(file.toStdString(), ReadInputFile(source.toStdString()));
    } catch (const std::exception& e) {
        ui_.ShowError(QStringLiteral("Ошибка"), QStringLiteral("Не удалось создать ") + file + QStringLiteral(":\n") + ErrorText(e));
        return;
    }
    OpenDocument(file);
}

void TMainForm::ExportActive() {
    if (TForm1* form = ActiveDocument(); form && !Assembling) ExportDocument(*form);
}

TFrmRtf* TMainForm::ExportDocument(TForm1& form) {
    const QString caption = QFileInfo(form.windowTitle()).fileName();
    auto document = std::make_unique<QTextDocument>();
    QStringList failures;
    // Files handed over meanwhile are opened after the assembly, a failed one too.
    const auto openQueued = qScopeGuard([this] { QTimer::singleShot(0, this, [this] { OpenQueued(); }); });
    {
        const TFlagScope assembling(Assembling);
        const TDisabledScope disabled(*this);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const TDocumentTree tree = form.Document();
        TStatusProgress progress(*AStatusProgressPanel2, *AStatusPanel2, *AStatusPanel3);
        failures = Assembler(tree, AssembledName(caption), *document, &progress);
    }
    // Made only for a finished document, and once the main window takes input again.
    TFrmRtf* assembled = CreateAssembledWindow(caption, form.FilePath(), std::move(document));
    if (!failures.isEmpty()) ui_.ShowError(DkCaption, failures.join('\n'));
    return assembled;
}

TFrmRtf* TMainForm::CreateAssembledWindow(const QString& name, const QString& source,
                                          std::unique_ptr<QTextDocument> document) {
    auto* form = new TFrmRtf(ui_, name, source, std::move(document));
    AddWindow(form);
    return form;
}

void TMainForm::Raise() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

QList<TForm1*> TMainForm::Documents() const {
    QList<TForm1*> forms;
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (auto* form = qobject_cast<TForm1*>(window->widget())) forms << form;
    return forms;
}

TForm1* TMainForm::ActiveDocument() const {
    QMdiSubWindow* window = mdi_->activeSubWindow();
    return window ? qobject_cast<TForm1*>(window->widget()) : nullptr;
}

void TMainForm::UpdateCommands() {
    const qsizetype count = mdi_->subWindowList().size();
    for (QAction* action : {PreviousAction, NextAction}) action->setEnabled(count > 1);
    ActionsMenu->setEnabled(count > 1);
    for (QAction* action : {CloseAction, CascadeAction, TileAction, TileVerticalAction, ArrangeAction, SaveAction, SaveAsAction,
                            ExportAction, CloseAllAction})
        action->setEnabled(count > 0);
    WindowMenu->setEnabled(count > 0);
    TForm1* active = ActiveDocument();
    if (!active) SaveButtonAction->setEnabled(false);
    ExportButtonAction->setEnabled(active && !Assembling);
    ShowMainBarAction->setVisible(std::none_of(Bars.begin(), Bars.end(), [this](QToolBar* bar) { return bar->isVisibleTo(this); }));
    ShowDocumentBarAction->setVisible(active && active->PanelsHidden());
}

void TMainForm::BlinkStatusGlyph(int n) {
    if (n >= 0 && n < glyphs_.size()) epStatusPanel1->SetGlyph(glyphs_[n]);
    StatusGlyphIndex = n - 1;
    Timer_status.start();
}

void TMainForm::NewDocumentDialog() {
    newSelect_->Reset();
    if (newSelect_->exec() == QDialog::Accepted) CreateNew(newSelect_->Name(), newSelect_->Kind());
}

void TMainForm::OpenFileDialog() {
    if (const std::optional<QString> file = ui_.ChooseOpenFile()) OpenDocument(*file);
}

void TMainForm::SaveButtonClick() {
    BlinkStatusGlyph(1);
    SaveActive();
}

void TMainForm::SaveActive() {
    if (TForm1* form = ActiveDocument()) form->Save();
}

void TMainForm::SaveActiveAs() {
    if (TForm1* form = ActiveDocument()) form->SaveAs();
}

void TMainForm::CloseActive() {
    if (QMdiSubWindow* window = mdi_->activeSubWindow()) window->close();
}

void TMainForm::CloseAll() { mdi_->closeAllSubWindows(); }

void TMainForm::Tile(Qt::Orientation orientation) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (!window->isMinimized()) windows << window;
    if (windows.isEmpty()) return;
    const QRect area = mdi_->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* window = windows[i];
        window->showNormal();
        if (orientation == Qt::Horizontal)
            window->setGeometry(0, area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n);
        else
            window->setGeometry(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n, area.height());
    }
}

void TMainForm::TileHorizontally() { Tile(Qt::Horizontal); }

void TMainForm::TileVertically() { Tile(Qt::Vertical); }

void TMainForm::ArrangeIcons() {
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* window : mdi_->subWindowList()) {
        if (!window->isMinimized()) continue;
        window->move(x, bottom - window->height());
        x += window->width();
    }
}

void TMainForm::ShowMainPanels() {
    for (QToolBar* bar : Bars) bar->show();
}

void TMainForm::ShowDocumentPanels() {
    if (TForm1* form = ActiveDocument()) form->ShowPanels();
}

void TMainForm::ShowHelp(const QString& page) {
    if (!help_) {
        help_ = new QTextBrowser(this);
        help_->setWindowFlag(Qt::Window);
        help_->setWindowTitle(QStringLiteral("Dokrano - Справка"));
        help_->setOpenExternalLinks(true);
        help_->resize(640, 520);
    }
    help_->setSource(QUrl::fromLocalFile(QDir(dataFolder_).filePath(QStringLiteral("help/dokrano/") + page)));
    help_->show();
    help_->raise();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    CloseAllowed = true;
    bool closed = true;
    Guard([&] {
        for (QMdiSubWindow* window : mdi_->subWindowList()) {
            // A Cancel stops the exit at once; the windows after it are not asked.
            if (!window->close() || !CloseAllowed) {
                closed = false;
                break;
            }
        }
    });
    event->setAccepted(closed);
}

} // namespace zk::dokrano
