#include "tests/support/Command.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/DataTableFixture.h"
#include "tests/zentrik/workspace/PageFixtures.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/workspace/ui/PaintBox.h"
#include "zentrik/workspace/ui/SearchInDataTableForm.h"

#include "zentrik/workspace/ui/QtCanvas.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace zk {
namespace {

namespace fs = std::filesystem;
using C = TComponent;

constexpr int kCell = 18;

// The real main window over a project whose data table holds a few lines, shown in the
// data view.
class DataViewUi : public testing::Test {
protected:
    DataViewUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
        TDB db;
        TPg& page = test::PageOf(db, test::SampleObjects());
        test::FillBlock(page.DataTable, {{0, {"Counter", "$60", "Byte"}}, {0, {"Flags", "$61"}}, {5, {"Limit", "100"}}});
        page.FileName = project_ = (folder_ / "proj.alp").string();
        page.SaveToFile(TDB::kDefaultVersionText);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"))
            .setValue("General/AutoLoad", QString::fromStdString(project_));
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        window_ = &app_->Window();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
        // The caret stays as the last command left it.
        window_->BlinkTimer().stop();
        QTest::keyClick(window_, Qt::Key_F12);
        EXPECT_EQ(app_->Controller().View, 0);
        Box().repaint();
    }

    QWidget& Box() { return window_->PaintBox(); }
    TDataTable& Table() { return app_->Family().DataTable(); }
    TPD& Block() { return app_->DB().CurrentPage()->DataTable; }
    std::vector<int> Cell() { return {Block().Section, Block().Line, Block().Column}; }
    TTableMetrics Metrics() {
        const TWPage& page = app_->PageView();
        return {page.CellWidth, page.CellHeight, page.XWidth, page.Width};
    }
    // Mouse events as the window system sends them: moves carry the buttons held.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, Box().mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&Box(), &event);
    }
    // Runs Act once the data table's search dialog shows.
    void WhenSearchShown(std::function<void(TSearchInDataTableForm&)> act) {
        QTimer::singleShot(0, [this, act] {
            TSearchInDataTableForm& form = window_->TableSearch();
            ASSERT_TRUE(form.isVisible());
            act(form);
            if (form.isVisible()) form.reject();
        });
    }
    void RestoreFocus() {
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    fs::path folder_;
    std::string project_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
};

TEST_F(DataViewUi, AClickChoosesTheCellAndTypingLandsInThePageFile) {
    // A click at the cell's left edge would put the caret before the string; it goes to 1.
    const TCellSpan span = Table().CellSpan(0, 1, Metrics());
    QTest::mouseClick(&Box(), Qt::LeftButton, {}, QPoint(span.Left, 2 * kCell + 4));
    EXPECT_EQ(Cell(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Table().Caret(), 1);
    // Further right: the caret counts the "X" widths from the cell's left edge, rounded.
    const int x = Metrics().CharWidth;
    QTest::mouseClick(&Box(), Qt::LeftButton, {}, QPoint(span.Left + 2 * x + 1, 3 * kCell + 4));
    EXPECT_EQ(Cell(), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(Table().Caret(), 3);
    // The caret shows black on white before the third character of "$61".
    const QImage shown = Box().grab().toImage();
    const TCellSpan cell = Table().CellSpan(0, 1, Metrics());
    QImage text(64, 64, QImage::Format_RGB32);
    QPainter measure(&text);
    TQtCanvas canvas(measure, text.rect());
    canvas.SetFont(FontPixelSize(kCell), false);
    const int caretX = cell.Left + kCell / 4 + canvas.TextWidth("$6");
    EXPECT_EQ(shown.pixelColor(caretX, 3 * kCell + 4), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(caretX, 3 * kCell + 1), QColor(Qt::white)) << "2 pixels below the row's top";

    QTest::keyClick(window_, Qt::Key_Home);
    QTest::keyClicks(window_, "+-");
    QTest::keyClick(window_, Qt::Key_Tab);
    QTest::keyClicks(window_, "`x");
    window_->Action(C::SaveMenu)->trigger();
    TDB saved;
    TPg& page = saved.NewPage(0);
    page.LoadFromBytes(test::ReadFile(project_), project_);
    const auto texts = test::SectionTexts(page.DataTable, 0);
    EXPECT_EQ(texts.at(1).at(1), "\xB1$61");
    EXPECT_EQ(texts.at(1).at(2), "->x");
}

TEST_F(DataViewUi, ABorderDraggedThirtyPixelsWidensItsColumnInTheDesktopFile) {
    const int border = Table().CellSpan(0, 0, Metrics()).Right;
    Mouse(QEvent::MouseMove, {border + 2, kCell + 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Box().cursor().shape(), Qt::SplitHCursor);
    Mouse(QEvent::MouseMove, {border + 2, 2 * kCell + 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Box().cursor().shape(), Qt::ArrowCursor) << "a line row has no borders";

    Mouse(QEvent::MouseMove, {border, kCell + 5}, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, {border, kCell + 5}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {border + 12, kCell + 7}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {border + 30, kCell + 7}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {border + 30, kCell + 7}, Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseMove, {border + 60, kCell + 7}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Table().ColumnWidth(0, 0), 64 + 30);

    // Widths are no change to the page: the desktop file gets them when the window closes.
    window_->close();
    const std::string ini = test::ReadFileBytes(folder_ / "proj.ini");
    EXPECT_NE(ini.find("[DataTableWidths]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Column_0_0=94"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Column_0_1=64"), std::string::npos) << ini;
}

TEST_F(DataViewUi, TheSearchDialogFindsAcrossSectionsAndSaysWhatItDidNotFind) {
    WhenSearchShown([&](TSearchInDataTableForm& form) {
        EXPECT_EQ(form.windowTitle(), "Search in data table");
        EXPECT_EQ(form.TextLabel().text(), "Text ti find:");
        EXPECT_EQ(form.CaseBox().text(), "CaseSencetive");
        EXPECT_EQ(form.SearchButton().text(), "Search");
        EXPECT_EQ(form.CancelButton().text(), "Cancel");
        EXPECT_TRUE(form.SearchButton().isDefault());
        EXPECT_LE((form.geometry().center() - window_->geometry().center()).manhattanLength(), 4);
        EXPECT_EQ(form.focusWidget(), &form.TextEdit());
        form.TextEdit().setText("limit");
        QTest::mouseClick(&form.SearchButton(), Qt::LeftButton);
    });
    QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
    RestoreFocus();
    EXPECT_EQ(Cell(), (std::vector<int>{5, 0, 0}));
    EXPECT_TRUE(ui_.Informations.empty());

    // Search Again finds no second "limit": message 6, the text, message 7.
    QTest::keyClick(window_, Qt::Key_F3);
    EXPECT_EQ(ui_.Informations, std::vector<std::string>{"Text: \" limit \" not Found"});
    EXPECT_EQ(Cell(), (std::vector<int>{5, 0, 0}));

    // The text is offered again and selected; an empty text is a cancel.
    WhenSearchShown([&](TSearchInDataTableForm& form) {
        EXPECT_EQ(form.TextEdit().selectedText(), "limit");
        form.TextEdit().clear();
        QTest::mouseClick(&form.SearchButton(), Qt::LeftButton);
    });
    QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
    RestoreFocus();
    EXPECT_TRUE(window_->TableSearch().Cancelled());
    EXPECT_EQ(ui_.Informations.size(), 1u);
}

TEST_F(DataViewUi, BothPrintCommandsPrintTheTable) {
    ui_.Chosen = (folder_ / "table.wmf").string();
    window_->Action(C::ToMetafileMenu)->trigger();
    ASSERT_TRUE(fs::exists(folder_ / "table.wmf"));
    auto run = test::RunCommandStatus("wmf2svg -o '" + (folder_ / "table.svg").string() + "' '" +
                                      (folder_ / "table.wmf").string() + "' 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    const std::string svg = test::ReadFileBytes(folder_ / "table.svg");
    for (const char* text : {">SRAM:<", ">Counter<", ">Constants:<", ">Limit<"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;

    QPrinter& printer = app_->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    ui_.PrintFile = (folder_ / "table.pdf").string();
    window_->Action(C::ToPrinterMenu)->trigger();
    EXPECT_EQ(ui_.PrintDialogs, 1);
    run = test::RunCommandStatus("pdftotext '" + (folder_ / "table.pdf").string() + "' - 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    for (const char* text : {"SRAM:", "Counter", "$60", "Constants:", "Limit", "100"})
        EXPECT_NE(run.Output.find(text), std::string::npos) << text << "\n" << run.Output;
}

} // namespace
} // namespace zk
