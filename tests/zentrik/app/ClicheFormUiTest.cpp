#include "tests/zentrik/workspace/ControllerFakes.h"
#include "tests/zentrik/workspace/RecordingSink.h"

#include "zentrik/chip/Chip.h"
#include "zentrik/chip/ClicheTemplates.h"
#include "zentrik/chip/ui/ClicheForm.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zk {
namespace {

class ClicheFormUi : public testing::Test {
protected:
    ClicheFormUi() {
        rig_.Messages.Sink = &sink_;
        rig_.Controller.NewProject();
        form_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form_));
    }

    // Clicks the middle of every item cell of the tab as laid out, and collects what each click
    // picks.
    std::vector<std::string> ClickEveryItem() {
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter painter(&scratch);
        TQtCanvas measure(painter, scratch.rect());
        const auto layout = templates_.Layout(measure, form_.PaintBox().width(), form_.RowHeight());
        std::vector<std::string> picked;
        for (const TRect& r : layout) {
            QTest::mouseClick(&form_.PaintBox(), Qt::LeftButton, {}, QPoint(r.Left + 3, (r.Top + r.Bottom) / 2));
            picked.push_back(templates_.SelectedText());
        }
        return picked;
    }
    std::vector<std::string> Inserted() const { return test::CallsStartingWith(rig_.Calls, "editor.EnterText"); }

    test::TRecordingSink sink_;
    test::TControllerRig rig_;
    TChip chip_;
    TClicheTemplates templates_{chip_};
    TClicheForm form_{templates_, [this] { templates_.Insert(rig_.Controller); }};
};

TEST_F(ClicheFormUi, HasItsCaptionSizeAndTabs) {
    EXPECT_EQ(form_.windowTitle(), "Cliches");
    // 600 x 376, or wider where the tabs need it and the screen has room: the last tab shows
    // whole, scrolled into sight on a narrower screen.
    EXPECT_EQ(form_.height(), 376);
    EXPECT_GE(form_.width(), 600);
    form_.show();
    form_.Tabs().setCurrentIndex(6);
    QApplication::processEvents();
    const QRect last = form_.Tabs().tabRect(6);
    EXPECT_GE(last.left(), 0);
    EXPECT_LE(last.right(), form_.Tabs().width());
    EXPECT_EQ(form_.Tabs().elideMode(), Qt::ElideNone);
    form_.Tabs().setCurrentIndex(0);
    form_.hide();
    const char* tabs[] = {"Operations",       "Branch conditions",        "Skip conditions",    "Inverted skip conditions",
                          "Macro operations", "Macro branch conditions ", "Macrooperands ( * )"};
    ASSERT_EQ(form_.Tabs().count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(form_.Tabs().tabText(i), tabs[i]);
    EXPECT_EQ(form_.InsertButton().text(), "Insert");
    EXPECT_EQ(form_.CloseButton().text(), "Close");
}

TEST_F(ClicheFormUi, TheOperationsFollowTheLoadedChip) {
    for (int tab = 0; tab < 4; ++tab) {
        form_.Tabs().setCurrentIndex(tab);
        EXPECT_TRUE(ClickEveryItem().empty()) << tab;
    }
    form_.Tabs().setCurrentIndex(0);
    ASSERT_TRUE(chip_.Load("ATMega128"));
    const auto mega = ClickEveryItem();
    EXPECT_THAT(mega, testing::Contains("R*R"));
    EXPECT_THAT(mega, testing::Contains("R+(-)#"));
    EXPECT_THAT(mega, testing::Not(testing::Contains("RJMP")));
    // Every item is reached by a click, each once.
    EXPECT_EQ(std::set<std::string>(mega.begin(), mega.end()).size(), mega.size());
    // Another chip while the window is open.
    ASSERT_TRUE(chip_.Load("AT90S2313"));
    const auto classic = ClickEveryItem();
    EXPECT_THAT(classic, testing::Not(testing::Contains("R*R")));
    EXPECT_THAT(classic, testing::Contains("R->P"));
    EXPECT_LT(classic.size(), mega.size());
}

TEST_F(ClicheFormUi, TheClickedItemIsDrawnHighlighted) {
    form_.Tabs().setCurrentIndex(6);
    const auto picked = ClickEveryItem();
    ASSERT_EQ(picked.size(), 24u);
    EXPECT_EQ(picked.front(), "R");
    const QImage shot = form_.PaintBox().grab().toImage();
    int navy = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) navy += shot.pixelColor(x, y) == QColor(0, 0, 128);
    EXPECT_GT(navy, 0);
}

TEST_F(ClicheFormUi, InsertSendsTheClickedFormAndNothingAfterATabSwitch) {
    form_.Tabs().setCurrentIndex(5);
    const auto picked = ClickEveryItem();
    ASSERT_EQ(picked.size(), 7u);
    // The last click picked "R--"; pick "* ±< *" again.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TQtCanvas measure(painter, scratch.rect());
    const TRect cell = templates_.Layout(measure, form_.PaintBox().width(), form_.RowHeight())[4];
    QTest::mouseClick(&form_.PaintBox(), Qt::LeftButton, {}, QPoint(cell.Left + 3, cell.Top + 3));
    QTest::mouseClick(&form_.InsertButton(), Qt::LeftButton);
    EXPECT_EQ(Inserted(), std::vector<std::string>{"editor.EnterText * \xB1< * macro"});

    rig_.Calls.clear();
    form_.Tabs().setCurrentIndex(4);
    QTest::mouseClick(&form_.InsertButton(), Qt::LeftButton);
    EXPECT_TRUE(Inserted().empty());
    form_.Tabs().setCurrentIndex(6);
    ClickEveryItem();
    QTest::mouseClick(&form_.InsertButton(), Qt::LeftButton);
    EXPECT_TRUE(Inserted().empty());
    EXPECT_EQ(sink_.Beeps, 0);
}

TEST_F(ClicheFormUi, InsertBeepsWhileSimulatingAndEscCloses) {
    form_.Tabs().setCurrentIndex(4);
    ClickEveryItem();
    rig_.Controller.Mode = TController::kSimulating;
    QTest::mouseClick(&form_.InsertButton(), Qt::LeftButton);
    EXPECT_EQ(sink_.Beeps, 1);
    EXPECT_TRUE(Inserted().empty());
    QTest::keyClick(&form_, Qt::Key_Escape);
    EXPECT_FALSE(form_.isVisible());
}

} // namespace
} // namespace zk
