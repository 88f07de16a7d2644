// The value labels, the integer editor and the list chooser, driven as a user would.
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/widgets/ListForm.h"
#include "zentrik/widgets/ListLabel.h"
#include "zentrik/widgets/ValueDialogs.h"
#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/XStr.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zk {
namespace {

class ValueLabels : public testing::Test {
protected:
    ValueLabels() {
        messages_.Sink = &sink_;
        value_ = new QLabel(&window_);
        caption_ = new QLabel(QStringLiteral("Count : "), &window_);
        comment_ = new QLabel(&window_);
    }

    // Runs Script once the modal dialog is up.
    template <class Dialog>
    static void WhenShown(Dialog& dialog, std::function<void()> script) {
        QTimer::singleShot(0, &dialog, [&dialog, script] {
            EXPECT_TRUE(dialog.isVisible());
            script();
        });
    }
    void Type(const QString& text) {
        TIntegerEditorForm& e = dialogs_.Editor();
        e.Edit->clear();
        QTest::keyClicks(e.Edit, text);
    }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TRecordingSink sink_;
    test::TScriptedUi ui_;
    TXStr scanner_;
    TValueDialogs dialogs_{ui_, scanner_};
    QWidget window_;
    QLabel* value_;
    QLabel* caption_;
    QLabel* comment_;
};

TEST_F(ValueLabels, EditorReadsTypedTextInTheRadixAndRefusesWhatLiesOutsideTheRange) {
    struct TCase {
        uint8_t Code;
        const char* Text;
        uint64_t Max;
        std::optional<int64_t> Value;  // nothing: the value stays, with this error box
        const char* Error;
    };
    const TCase cases[] = {
        {3, "-1", 255, 255, nullptr},
        {0, "+10", 255, 2, nullptr},
        {3, "ff", 255, 255, nullptr},
        {2, "-256", 255, 0, nullptr},
        {2, "-300", 255, std::nullopt, "Value out of range"},
        {2, "256", 255, std::nullopt, "Value out of range"},
        {2, "-257", 255, std::nullopt, "Value out of range"},
        {2, "-300", 1023, 724, nullptr},
        {4, "Ab", 65535, 'A' + 256 * 'b', nullptr},
        {2, "4294967295", 4294967295u, 4294967295, nullptr},
        {2, "12x", 255, std::nullopt, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        ui_.Errors.clear();
        TIntegerLabel label(dialogs_, value_, caption_, nullptr, c.Max, "N", {}, 0);
        label.DisplayCode = c.Code;
        label.SetValue(7);
        int changes = 0;
        label.OnChange = [&changes](TActiveLabel&) { ++changes; };
        TIntegerEditorForm& e = dialogs_.Editor();
        WhenShown(e, [&] {
            Type(QString::fromLatin1(c.Text));
            e.EnterButton->click();
            if (e.isVisible()) e.CancelButton->click();
        });
        label.Activate();
        EXPECT_EQ(label.Value, c.Value.value_or(7));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(ui_.Errors, c.Error ? std::vector<std::string>{c.Error} : std::vector<std::string>{});
    }
}

TEST_F(ValueLabels, CancelKeepsTheValueButTheRadixAndSignChosenInTheEditor) {
    TIntegerLabel label(dialogs_, value_, caption_, nullptr, 255, "N", {}, 0);
    label.FixedSign = false;
    label.SetValue(0x41);
    EXPECT_EQ(value_->text(), QStringLiteral("41"));
    EXPECT_EQ(value_->toolTip(), QStringLiteral("N (Hexadecimal)"));
    TIntegerEditorForm& e = dialogs_.Editor();
    WhenShown(e, [&] {
        EXPECT_EQ(e.GroupBox->title(), QStringLiteral("Count : "));
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Edit hexadecimal"));
        e.IncButton->click();
        e.IncButton->click();
        EXPECT_EQ(e.Edit->text(), QStringLiteral("43"));
        e.RadioButtons[2]->click();
        EXPECT_EQ(e.Edit->text(), QStringLiteral("67"));
        EXPECT_EQ(e.MaxLabel->text(), QStringLiteral("( MAX: 255 )"));
        e.SignedCheckBox->click();
        e.CancelButton->click();
    });
    label.Activate();
    EXPECT_EQ(label.Value, 0x41);
    EXPECT_EQ(label.DisplayCode, 2);
    EXPECT_TRUE(label.Signed);
    EXPECT_EQ(value_->text(), QStringLiteral("+65"));
}

TEST_F(ValueLabels, ArrowsBeepAtTheEndsAndCharactersLockTheSign) {
    TIntegerLabel label(dialogs_, value_, caption_, nullptr, 255, "N", {}, 0);
    label.FixedSign = false;
    label.SetValue(255);
    TIntegerEditorForm& e = dialogs_.Editor();
    WhenShown(e, [&] {
        e.IncButton->click();
        EXPECT_EQ(sink_.Beeps, 1);
        EXPECT_TRUE(e.SignedCheckBox->isEnabled());
        e.RadioButtons[4]->click();
        EXPECT_FALSE(e.SignedCheckBox->isEnabled());
        EXPECT_FALSE(e.SignedCheckBox->isChecked());
        Type(QStringLiteral("a"));
        EXPECT_EQ(e.Edit->text(), QStringLiteral("a"));
        e.RadioButtons[3]->click();
        Type(QStringLiteral("0"));
        e.DecButton->click();
        EXPECT_EQ(sink_.Beeps, 2);
        e.EnterButton->click();
    });
    label.Activate();
    EXPECT_EQ(label.Value, 0);
    EXPECT_FALSE(e.isVisible());
}

TEST_F(ValueLabels, AnUnavailableLabelShowsNothingAndOpensNothing) {
    TIntegerLabel label(dialogs_, value_, caption_, nullptr, 255, "N", {}, 0);
    label.Available = false;
    label.SetValue(5);
    EXPECT_TRUE(value_->text().isEmpty());
    label.Activate();  // a modal editor here would never return
    EXPECT_EQ(label.Value, 5);
}

TEST_F(ValueLabels, ListLabelKeepsItsValueInsideItsCount) {
    TListLabel label(dialogs_, value_, caption_, comment_, "Mode", {}, 0);
    label.SetCount(3);
    label.Texts = {"Off", "Slow", "Fast"};
    label.Comments = {"", "clk/8", ""};
    label.SetValue(1);
    EXPECT_EQ(value_->text(), QStringLiteral("Slow"));
    EXPECT_EQ(comment_->text(), QStringLiteral("clk/8"));
    EXPECT_EQ(value_->toolTip(), QStringLiteral("Mode = 1"));
    label.SetValue(3);
    EXPECT_EQ(label.Value, 1);
    label.SetValue(2);
    label.SetCount(2);
    EXPECT_EQ(label.Value, 0);

    TBoolLabel flag(dialogs_, value_, caption_, "On", "no", "yes", {}, 0);
    flag.SetValue(7);
    EXPECT_TRUE(flag.Checked);
    EXPECT_EQ(value_->text(), QStringLiteral("yes"));
}

TEST_F(ValueLabels, ChooserEscapeChangesNothingAndKeysMoveTheSelection) {
    TListLabel label(dialogs_, value_, caption_, nullptr, "Mode", {}, 0);
    label.SetCount(5);
    label.Texts = {"a", "b", "c", "d", "e"};
    label.SetValue(1);
    int changes = 0;
    label.OnChange = [&changes](TActiveLabel&) { ++changes; };
    TListForm& chooser = dialogs_.Chooser();
    WhenShown(chooser, [&] {
        EXPECT_EQ(chooser.Bits, 3);
        QStringList hints;
        for (QLabel* item : chooser.ItemLabels) hints << item->toolTip();
        EXPECT_EQ(hints, (QStringList{"000", "001", "010", "011", "100"}));
        EXPECT_EQ(chooser.ItemLabels[1]->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
        QTest::keyClick(&chooser, Qt::Key_Down);
        EXPECT_EQ(chooser.ItemLabels[1]->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
        QTest::keyClick(&chooser, Qt::Key_Escape);
    });
    label.Activate();
    EXPECT_EQ(label.Value, 1);
    EXPECT_EQ(changes, 0);

    WhenShown(chooser, [&] {
        for (int i = 0; i < 6; ++i) QTest::keyClick(&chooser, Qt::Key_Down);
        QTest::keyClick(&chooser, Qt::Key_Up);
        QTest::keyClick(&chooser, Qt::Key_Return);
    });
    label.Activate();
    EXPECT_EQ(label.Value, 3);
    EXPECT_EQ(changes, 1);

    chooser.SetCount(1);
    EXPECT_EQ(chooser.Bits, 1);
    EXPECT_EQ(chooser.Hint(0), QStringLiteral("0"));
}

TEST_F(ValueLabels, TableStacksTheVisibleLabelsAndFitsItsOwner) {
    window_.resize(40, 10);
    TTableOfIntegerLabel table(dialogs_, window_, {});
    auto* v2 = new QLabel(&window_);
    auto* c2 = new QLabel(QStringLiteral("Other : "), &window_);
    value_->move(100, 20);
    caption_->move(10, 20);
    table.Add(value_, caption_, 65535, "A", 0);
    TIntegerLabel& second = table.Add(v2, c2, 255, "B", 1);
    const int row = window_.logicalDpiY() / 6;
    table.FitOwner();
    EXPECT_EQ(c2->y(), 20 + row);
    EXPECT_EQ(window_.height(), 20 + 2 * row + row / 4);
    EXPECT_GE(window_.width(), value_->x() + value_->width());
    second.SetVisible(false);
    table.FitOwner();
    EXPECT_EQ(window_.height(), 20 + row + row / 4);
}

} // namespace
} // namespace zk
