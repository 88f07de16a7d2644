#include "tests/support/Command.h"
#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/PageFixtures.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/chip/ui/ClicheForm.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/ui/PaintBox.h"
#include "zentrik/workspace/ui/QtCanvas.h"
#include "zentrik/workspace/ui/SearchForm.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPrinter>
#include <QPainter>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <set>

namespace zk {
namespace {

namespace fs = std::filesystem;
using test::SampleObject;
using Lines = std::vector<std::string>;

// A text head, two chains and a jump whose end can be dragged; the condition's arrow ends on "Out".
const std::vector<test::TSampleObject>& ChainPage() {
    static const std::vector<test::TSampleObject> objects{
        SampleObject('Y', 1, 0, ""),
        SampleObject('V', 5, 2, "Start"),
        SampleObject('F', 5, 3, "NOP"),
        SampleObject('C', 5, 4, "a=b", 1, "Out", {15, -2}),
        SampleObject('J', 5, 5, "", 1, "", {0, 2}),
        SampleObject('V', 20, 2, "Out"),
        SampleObject('F', 20, 3, "inc r1"),
    };
    return objects;
}

const Lines kChainPage{"Y 1,0",          "V 5,2 Start", "F 5,3 NOP", "C 5,4 a=b ->Out [15,-2] s1", "J 5,5 -> [0,2] s1",
                       "V 20,2 Out", "F 20,3 inc r1"};

// One chain long enough to scroll.
std::vector<test::TSampleObject> TallPage() {
    std::vector<test::TSampleObject> objects{SampleObject('V', 5, 0, "Top")};
    for (int row = 1; row <= 120; ++row) objects.push_back(SampleObject('F', 5, row, "R" + std::to_string(row)));
    return objects;
}

// Records the regions the paint box is asked to paint.
class TPaintSpy final : public QObject {
public:
    std::vector<QRect> Regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Regions.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }
};

class AlgorithmViewUi : public testing::Test {
protected:
    AlgorithmViewUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
    }

    // A project of Main and, when given, a second page; the app reopens it.
    void Open(const std::vector<test::TSampleObject>& main, const std::vector<test::TSampleObject>& second = {}) {
        app_.reset();
        test::WriteFile((folder_ / "main.alp").string(), test::PageFile(4, test::SampleBlock(), test::RecordsOf(main)));
        std::string desktop = "[MainWindow]\r\nLeft=0\r\nTop=0\r\nWidth=1000\r\nHeight=700\r\n";
        if (!second.empty()) {
            test::WriteFile((folder_ / "second.alg").string(),
                            test::PageFile(4, test::SampleBlock(), test::RecordsOf(second)));
            desktop += "[Pages]\r\nCount=2\r\nPage1=second.alg\r\n";
        }
        test::WriteFileBytes(folder_ / "main.ini", desktop);
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
        settings.setValue("General/AutoLoad", QString::fromStdString((folder_ / "main.alp").string()));
        settings.sync();
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        window_ = &app_->Window();
        box_ = &window_->PaintBox();
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        SelectTab(0);
        // Steady pictures: the caret shows and blinks only where a test lets it.
        window_->BlinkTimer().stop();
        QApplication::processEvents();
    }

    void SelectTab(int tab) {
        window_->Tabs().setCurrentIndex(tab);
        QApplication::processEvents();
    }

    Lines Page() { return test::Describe(*app_->DB().CurrentPage()); }
    int Cell() const { return app_->PageView().CellWidth; }
    // The middle of a cell's left half (a text centred on its column starts left of it).
    QPoint At(int column, int row) const {
        const TP0& buffer = app_->DB().CurrentPage()->Algorithm;
        return {(column - buffer.ScrollColumn) * Cell(), (row - buffer.ScrollRow) * Cell() + Cell() / 2};
    }

    void Keys(const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
        for (const auto& [key, modifiers] : keys) QTest::keyClick(window_, key, modifiers);
    }

    // Mouse events as the window system sends them: moves carry the buttons held.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, box_->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(box_, &event);
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    QImage Picture() { return box_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Pixels of Color inside Rect of Picture.
    static int Count(const QImage& picture, const QRect& rect, QColor color) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (picture.rect().contains(x, y) && picture.pixelColor(x, y) == color) ++n;
        return n;
    }

    fs::path folder_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
    TMainWindow* window_ = nullptr;
    TPaintBox* box_ = nullptr;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier, kShift = Qt::ShiftModifier, kCtrl = Qt::ControlModifier,
                                kAlt = Qt::AltModifier;

TEST_F(AlgorithmViewUi, TheKeyMapReachesTheEditor) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> Keys;
        Lines Page;
    };
    const auto with = [](std::initializer_list<std::pair<size_t, const char*>> changes) {
        Lines page = kChainPage;
        for (const auto& [index, line] : changes) page[index] = line;
        return page;
    };
    const Lines kFieldGone{"Y 1,0", "V 5,2 Start", "C 5,3 a=b ->Out [15,-2] s1", "J 5,4 -> [0,2] s1", "V 20,1 Out",
                           "F 20,2 inc r1"};
    const Lines kFieldAdded{"Y 1,0",      "V 5,2 Start", "F 5,3 NOP", "F 5,4 NOP", "C 5,5 a=b ->Out [15,-2] s1",
                            "J 5,6 -> [0,2] s1", "V 20,3 Out", "F 20,4 inc r1"};
    const auto down2 = std::pair{Qt::Key_Down, kNone};
    const TCase cases[] = {
        {"Delete deletes a character", {down2, down2, {Qt::Key_Home, kNone}, {Qt::Key_Delete, kNone}},
         with({{2, "F 5,3 OP"}})},
        // The arrow keeps its end on "Out": the web takes the vertex along.
        {"Ctrl+Delete deletes the object", {down2, down2, {Qt::Key_Delete, kCtrl}}, kFieldGone},
        {"Tab does nothing here", {down2, down2, {Qt::Key_Tab, kNone}, {Qt::Key_Backtab, kShift}}, kChainPage},
        {"keypad Enter is Enter", {down2, down2, {Qt::Key_Enter, Qt::KeypadModifier}}, kFieldAdded},
        {"Alt+F inserts a field", {down2, down2, {Qt::Key_F, kAlt}}, kFieldAdded},
        // The typed "x" goes, the inserted field stays.
        {"Alt+Backspace undoes one step", {down2, down2, {Qt::Key_F, kAlt}, {Qt::Key_X, kNone}, {Qt::Key_Backspace, kAlt}},
         kFieldAdded},
        {"typing", {down2, down2, {Qt::Key_Home, kNone}, {Qt::Key_Z, kNone}}, with({{2, "F 5,3 zNOP"}})},
        {"Backspace", {down2, down2, {Qt::Key_End, kNone}, {Qt::Key_Backspace, kNone}}, with({{2, "F 5,3 NO"}})},
        {"Alt+Right appends a move", {down2, down2, down2, {Qt::Key_Right, kAlt}},
         with({{3, "C 5,4 a=b ->Out [15,-2,1] s1"}})},
        {"Alt+Down lengthens the last move", {down2, down2, down2, {Qt::Key_Down, kAlt}},
         with({{3, "C 5,4 a=b ->Out [15,-1] s1"}})},
        // These reload the edit: the first key replaces the text.
        {"PgDn goes from head to head", {{Qt::Key_PageDown, kNone}, {Qt::Key_PageDown, kNone}, {Qt::Key_Home, kNone}, {Qt::Key_Q, kNone}},
         with({{5, "V 20,2 q"}})},
        {"Ctrl+PgDn goes to the last object", {{Qt::Key_PageDown, kCtrl}, {Qt::Key_End, kNone}, {Qt::Key_1, kNone}},
         with({{6, "F 20,3 1"}})},
        {"Ctrl+Right nudges the chain", {down2, down2, {Qt::Key_Right, kCtrl}},
         with({{1, "V 6,2 Start"}, {2, "F 6,3 NOP"}, {3, "C 6,4 a=b ->Out [15,-2] s1"}, {4, "J 6,5 -> [0,2] s1"},
               {5, "V 21,2 Out"}, {6, "F 21,3 inc r1"}})},
        {"Ctrl+Shift+Down inserts a row", {down2, down2, {Qt::Key_Down, kCtrl | kShift}},
         with({{1, "V 5,3 Start"}, {2, "F 5,4 NOP"}, {3, "C 5,5 a=b ->Out [15,-2] s1"}, {4, "J 5,6 -> [0,2] s1"},
               {5, "V 20,3 Out"}, {6, "F 20,4 inc r1"}})},
        {"Shift+Down selects, Ctrl+Delete deletes the selection", {down2, down2, {Qt::Key_Down, kShift}, {Qt::Key_Delete, kCtrl}},
         {"Y 1,0", "V 5,2 Start", "J 5,3 -> [0,2] s1", "V 20,2 Out", "F 20,3 inc r1"}},
        {"Ctrl+Insert copies, Shift+Insert pastes", {down2, down2, {Qt::Key_Insert, kCtrl}, down2, {Qt::Key_Insert, kShift}},
         {"Y 1,0", "V 5,2 Start", "F 5,3 NOP", "C 5,4 a=b ->Out [15,-2] s1", "F 5,5 NOP", "J 5,6 -> [0,2] s1",
          "V 20,2 Out", "F 20,3 inc r1"}},
        {"Shift+Delete cuts", {down2, down2, {Qt::Key_Delete, kShift}}, kFieldGone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(ChainPage());
        ASSERT_EQ(Page(), kChainPage);
        Keys(c.Keys);
        // Typed text reaches the record when the edit is committed.
        app_->Controller().CommitEdit();
        EXPECT_EQ(Page(), c.Page);
        // The object menu's Alt+letters never open a menu.
        EXPECT_EQ(window_->menuBar()->activeAction(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(AlgorithmViewUi, MouseGestures) {
    struct TCase {
        const char* Name;
        std::function<void()> Gesture;
        Lines Page;
    };
    const TCase cases[] = {
        {"a three-cell move drag takes the chain and the arrow's end along",
         [&] { Drag(At(20, 3), At(23, 3)); },
         {"Y 1,0", "V 5,2 Start", "F 5,3 NOP", "C 5,4 a=b ->Out [18,-2] s1", "J 5,5 -> [0,2] s1", "V 23,2 Out",
          "F 23,3 inc r1"}},
        {"a branch end dragged onto a vertex", [&] { Drag(At(5, 7), At(20, 2), kAlt); },
         {"Y 1,0", "V 5,2 Start", "F 5,3 NOP", "C 5,4 a=b ->Out [15,-2] s1", "J 5,5 -> [0,-1,7,-2,8] s1",
          "V 20,2 Out", "F 20,3 inc r1"}},
        {"Alt+click on a condition edits its link",
         [&] {
             Click(At(5, 4), kAlt);
             Keys({{Qt::Key_X, kNone}, {Qt::Key_Down, kNone}});
         },
         {"Y 1,0", "V 5,2 Start", "F 5,3 NOP", "C 5,4 a=b ->xOut [15,-2] s1", "J 5,5 -> [0,2] s1", "V 20,2 Out",
          "F 20,3 inc r1"}},
        {"Shift+Ctrl+Alt+click places a vertex",
         [&] { Click(At(12, 9) + QPoint(Cell() / 2, 0), kShift | kCtrl | kAlt); },
         // After the last object of the cursor's chain: the text head's.
         {"Y 1,0", "V 12,9", "V 5,2 Start", "F 5,3 NOP", "C 5,4 a=b ->Out [15,-2] s1", "J 5,5 -> [0,2] s1",
          "V 20,2 Out", "F 20,3 inc r1"}},
        {"a rubber band over both chains, then Ctrl+Delete",
         [&] {
             Drag(At(3, 1), At(22, 7), kShift);
             Keys({{Qt::Key_Delete, kCtrl}});
         },
         {"Y 1,0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(ChainPage());
        c.Gesture();
        EXPECT_EQ(Page(), c.Page);
    }
}

TEST_F(AlgorithmViewUi, AFragmentCrossesTabsAndModeThreeHoldsItsPage) {
    Open(ChainPage(), {SampleObject('Y', 1, 0, ""), SampleObject('V', 3, 2, "Other")});
    // The "Out" chain as whole chains: Shift+Down from its vertex.
    Keys({{Qt::Key_PageDown, kNone}, {Qt::Key_PageDown, kNone}, {Qt::Key_Down, kShift}, {Qt::Key_C, kCtrl}});
    SelectTab(1);
    ASSERT_EQ(app_->DB().CurrentPage()->TabIndex, 1);
    Mouse(QEvent::MouseMove, At(9, 6), Qt::NoButton, Qt::NoButton);
    Keys({{Qt::Key_V, kCtrl}});
    ASSERT_EQ(app_->Controller().Mode, TController::kDragging);
    // The fragment follows the mouse with no button held.
    Mouse(QEvent::MouseMove, At(12, 8), Qt::NoButton, Qt::NoButton);
    // A tab switch is refused and the index stays.
    window_->Tabs().setCurrentIndex(0);
    EXPECT_EQ(window_->Tabs().currentIndex(), 1);
    EXPECT_EQ(app_->DB().CurrentPage()->TabIndex, 1);
    Click(At(12, 8));
    EXPECT_EQ(app_->Controller().Mode, TController::kEditing);
    EXPECT_EQ(Page(), (Lines{"Y 1,0", "V 3,2 Other", "V 12,8 Out", "F 12,9 inc r1"}));

    // Placed again and the window closed meanwhile: the page is saved without the fragment.
    Keys({{Qt::Key_V, kCtrl}});
    ASSERT_EQ(app_->Controller().Mode, TController::kDragging);
    ui_.Answer = IUi::TAnswer::Ok;
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    TDB db;
    EXPECT_EQ(test::Describe(db.OpenPage((folder_ / "second.alg").string())),
              (Lines{"Y 1,0", "V 3,2 Other", "V 12,8 Out", "F 12,9 inc r1"}));
}

TEST_F(AlgorithmViewUi, TheWheelScrollsOneRowPerNotch) {
    Open(TallPage());
    const TP0& buffer = app_->DB().CurrentPage()->Algorithm;
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(50, 50), box_->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box_, &event);
    };
    const TEObj& cursor = app_->Editor().CursorObject();
    const uint32_t at = cursor.Offset;
    wheel(-120);
    EXPECT_EQ(buffer.ScrollRow, 1);
    wheel(-60);
    EXPECT_EQ(buffer.ScrollRow, 1);
    wheel(-60);
    EXPECT_EQ(buffer.ScrollRow, 2);
    wheel(120);
    EXPECT_EQ(buffer.ScrollRow, 1);
    // Scrolling leaves the cursor where it was.
    EXPECT_EQ(cursor.Offset, at);
}

TEST_F(AlgorithmViewUi, TheCaretBlinksOnlyInModeZeroWhileTheProgramIsActive) {
    Open(ChainPage());
    Keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}});
    QApplication::processEvents();
    TPaintSpy spy;
    box_->installEventFilter(&spy);
    QImage measureImage(1, 1, QImage::Format_RGB32);
    const auto caret = [&] {
        QPainter painter(&measureImage);
        TQtCanvas measure(painter, measureImage.rect());
        const TRect r = app_->Editor().CaretRect(measure);
        return QRect(r.Left, r.Top, r.Width(), r.Height());
    };
    const QRect shown = caret();
    ASSERT_FALSE(shown.isEmpty());
    // Virtual time: each blink is the timer's timeout, delivered at once, as at least two come
    // in 1.3 s (the interval) when the timer runs.
    QTimer& blink = window_->BlinkTimer();
    const auto blinks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (blink.isActive()) QMetaObject::invokeMethod(&blink, "timeout");
            QApplication::processEvents();
        }
    };
    EXPECT_LE(blink.interval(), 650);
    blink.start();
    blinks(3);
    // Every blink repaints the caret's rectangle and nothing else.
    ASSERT_GE(spy.Regions.size(), 2u);
    for (const QRect& region : spy.Regions) EXPECT_EQ(region, shown);

    // Another program active: no blinking (the timer rests).
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    spy.Regions.clear();
    EXPECT_FALSE(blink.isActive());
    blinks(3);
    EXPECT_TRUE(spy.Regions.empty());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(blink.isActive());

    // Placing a fragment: no caret, no blink.
    Keys({{Qt::Key_PageDown, kNone}, {Qt::Key_Down, kShift}, {Qt::Key_C, kCtrl}, {Qt::Key_V, kCtrl}});
    ASSERT_EQ(app_->Controller().Mode, TController::kDragging);
    EXPECT_TRUE(caret().isEmpty());
    QApplication::processEvents();
    spy.Regions.clear();
    blinks(3);
    EXPECT_TRUE(spy.Regions.empty());
    box_->removeEventFilter(&spy);
}

TEST_F(AlgorithmViewUi, PixelsOfCursorBandAndCaret) {
    Open(ChainPage());
    Keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_End, kNone}});
    QApplication::processEvents();
    const int cell = Cell();
    // The cursor object, the condition on row 4, in the edit colour: its box is drawn in lines.
    const QRect condition(2 * cell, 4 * cell, 6 * cell, cell);
    ASSERT_TRUE(app_->Editor().CaretShown());
    QImage picture = Picture();
    EXPECT_GT(Count(picture, condition, QColor(255, 0, 0)), 4 * cell);
    // The caret after "a=b" inverts white to black.
    QImage measureImage(1, 1, QImage::Format_RGB32);
    QPainter painter(&measureImage);
    TQtCanvas measure(painter, measureImage.rect());
    const TRect r = app_->Editor().CaretRect(measure);
    const QRect caret(r.Left, r.Top, r.Width(), r.Height());
    ASSERT_FALSE(caret.isEmpty());
    app_->Editor().Blink();
    const QImage hidden = Picture();
    app_->Editor().Blink();
    int inverted = 0, white = 0;
    for (int y = caret.top(); y <= caret.bottom(); ++y)
        for (int x = caret.left(); x <= caret.right(); ++x) {
            if (hidden.pixelColor(x, y) != QColor(Qt::white)) continue;
            ++white;
            if (picture.pixelColor(x, y) == QColor(Qt::black)) ++inverted;
        }
    EXPECT_GT(white, caret.height());
    EXPECT_EQ(inverted, white);
    // Another object under the cursor: the condition is black.
    Keys({{Qt::Key_Down, kNone}});
    picture = Picture();
    EXPECT_EQ(Count(picture, condition, QColor(255, 0, 0)), 0);
    EXPECT_GT(Count(picture, condition, Qt::black), 4 * cell);

    // A rubber band in the middle of a drag, on white: the inverse of its teal pen.
    const QPoint from = At(30, 10), to = At(40, 16);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, kShift);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, kShift);
    picture = Picture();
    const QRect band = QRect(from, to).normalized();
    EXPECT_GT(Count(picture, QRect(band.left(), band.top(), band.width(), 1), QColor(255, 127, 127)), band.width() / 2);
    EXPECT_EQ(Count(picture, band.adjusted(2, 2, -2, -2), QColor(255, 127, 127)), 0);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, kShift);
    EXPECT_EQ(Count(Picture(), band, QColor(255, 127, 127)), 0);
}

TEST_F(AlgorithmViewUi, FindAndSearchAgainMoveTheCursorOnThePage) {
    Open({SampleObject('Y', 1, 0, ""), SampleObject('V', 5, 2, "Start"), SampleObject('F', 5, 3, "ldi r1"),
          SampleObject('F', 5, 4, "xldi"), SampleObject('F', 5, 5, "NOP")});
    TSearchForm& form = window_->Search();
    QTimer::singleShot(0, &form, [&] {
        form.TextEdit().setText("LDI");
        QTest::mouseClick(&form.SearchButton(), Qt::LeftButton);
    });
    Keys({{Qt::Key_F, kCtrl}});
    QApplication::setActiveWindow(window_);
    const TEditor& editor = app_->Editor();
    EXPECT_EQ(editor.CursorObject().Text, "ldi r1");
    Keys({{Qt::Key_F3, kNone}});
    EXPECT_EQ(editor.CursorObject().Text, "xldi");
    EXPECT_EQ(editor.LineEditor().Caret(), 2);
    // Typing lands where the search left the caret.
    Keys({{Qt::Key_Minus, kNone}});
    app_->Controller().CommitEdit();
    EXPECT_EQ(Page()[3], "F 5,4 x-ldi");
}

TEST_F(AlgorithmViewUi, TheClicheWindowInsertsIntoThePage) {
    Open(ChainPage());
    Keys({{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_End, kNone}});
    window_->ShowCliches();
    TClicheForm& form = *window_->Cliches();
    // The macro conditions: the fifth is "* \xB1< *".
    form.Tabs().setCurrentIndex(5);
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TQtCanvas measure(painter, scratch.rect());
    const TRect cell = app_->Templates().Layout(measure, form.PaintBox().width(), form.RowHeight())[4];
    QTest::mouseClick(&form.PaintBox(), Qt::LeftButton, {}, QPoint(cell.Left + 3, cell.Top + 3));
    QTest::mouseClick(&form.InsertButton(), Qt::LeftButton);
    app_->Controller().CommitEdit();
    // In macro form, at the caret.
    EXPECT_EQ(Page()[2], "F 5,3 NOP* \xB1< * f20");
}

TEST_F(AlgorithmViewUi, BothPrintCommandsPrintThePage) {
    Open(ChainPage());
    ui_.Chosen = (folder_ / "page.wmf").string();
    window_->Action(TComponent::ToMetafileMenu)->trigger();
    ASSERT_TRUE(fs::exists(folder_ / "page.wmf"));
    auto run = test::RunCommandStatus("wmf2svg -o '" + (folder_ / "page.svg").string() + "' '" +
                                      (folder_ / "page.wmf").string() + "' 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    const std::string svg = test::ReadFileBytes(folder_ / "page.svg");
    for (const char* text : {">Start<", ">NOP<", ">a=b<", ">Out<"}) EXPECT_NE(svg.find(text), std::string::npos) << text;

    QPrinter& printer = app_->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((folder_ / "chosen.pdf").string()));
    ui_.PrintFile = (folder_ / "page.pdf").string();
    window_->Action(TComponent::ToPrinterMenu)->trigger();
    EXPECT_EQ(ui_.PrintDialogs, 1);
    EXPECT_TRUE(ui_.Errors.empty());
    run = test::RunCommandStatus("pdftotext '" + (folder_ / "page.pdf").string() + "' - 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    for (const char* text : {"Start", "NOP", "a=b", "inc r1"})
        EXPECT_NE(run.Output.find(text), std::string::npos) << text << "\n" << run.Output;
    EXPECT_EQ(printer.outputFileName().toStdString(), (folder_ / "chosen.pdf").string()) << "the dialog's name stays";

    // Never over the open page, and a FIFO no program reads at once: the window goes on.
    const fs::path pageFile = folder_ / "main.alp";
    const std::string page = test::ReadFileBytes(pageFile);
    ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    for (const std::string& file : {pageFile.string(), (folder_ / "fifo").string()}) {
        SCOPED_TRACE(file);
        ui_.Errors.clear();
        ui_.PrintFile = file;
        window_->Action(TComponent::ToPrinterMenu)->trigger();
        EXPECT_EQ(ui_.Errors.size(), 1u);
    }
    EXPECT_EQ(test::ReadFileBytes(pageFile), page);
    EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The printer tells no failed write: a PDF it could not write whole (a full disk, here a file
// size limit) is an error, and the file there stays as it was.
TEST_F(AlgorithmViewUi, APrintThatCannotBeWrittenWholeLeavesTheFile) {
    Open(ChainPage());
    const fs::path pdf = folder_ / "page.pdf";
    test::WriteFileBytes(pdf, "older");
    ui_.PrintFile = pdf.string();
    const auto names = Names(folder_);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit small {2000, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    window_->Action(TComponent::ToPrinterMenu)->trigger();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, signal);
    EXPECT_EQ(ui_.Errors.size(), 1u);
    EXPECT_EQ(test::ReadFileBytes(pdf), "older");
    EXPECT_EQ(Names(folder_), names) << "no temporary file is left";
}

} // namespace
} // namespace zk
