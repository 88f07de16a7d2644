#include "tests/zentrik/workspace/PageFixtures.h"
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/workspace/MessageContext.h"
#include "zentrik/workspace/ui/SearchForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zk {
namespace {

using test::SampleObject;

class SearchFormUi : public testing::Test {
protected:
    SearchFormUi() {
        messages_.Sink = &sink_;
        search_.BindDialog(&form_);
    }

    // Runs Act once the dialog is up; a dialog still open afterwards is cancelled.
    void WhenShown(const std::function<void()>& act) {
        QTimer::singleShot(0, [this, act] {
            shown_ = form_.isVisible();
            act();
            if (form_.isVisible()) form_.reject();
        });
    }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    test::TRecordingSink sink_;
    test::TScriptedUi ui_;
    TObjectSearch search_{ui_};
    TSearchForm form_{search_};
    bool shown_ = false;
    test::Bytes records_ = test::RecordsOf({SampleObject('V', 1, 1, "Start"), SampleObject('F', 1, 2, "xNOP"),
                                            SampleObject('F', 1, 3, "NOP")});
};

TEST_F(SearchFormUi, OpensOnItsText) {
    search_.Query = {"NOP", 'F', true};
    search_.Cancelled = true;
    WhenShown([&] {
        EXPECT_FALSE(search_.Cancelled);
        EXPECT_EQ(form_.focusWidget(), &form_.TextEdit());
        EXPECT_EQ(form_.TextEdit().selectedText(), "NOP");
        EXPECT_TRUE(form_.CaseBox().isChecked());
        EXPECT_TRUE(form_.KindButton(1).isChecked());
        EXPECT_FALSE(form_.KindButton(7).isChecked());
    });
    search_.Find(records_, {0, 0, false});
    EXPECT_TRUE(shown_);
    EXPECT_TRUE(search_.Cancelled);
}

TEST_F(SearchFormUi, SearchWithoutATextBeepsAndStaysOpen) {
    WhenShown([&] {
        form_.TextEdit().clear();
        QTest::mouseClick(&form_.SearchButton(), Qt::LeftButton);
        EXPECT_EQ(sink_.Beeps, 1);
        EXPECT_TRUE(form_.isVisible());
        QTest::mouseClick(&form_.CancelButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(search_.Find(records_, {0, 0, false}).has_value());
    EXPECT_TRUE(search_.Cancelled);
    EXPECT_TRUE(ui_.Informations.empty());
}

TEST_F(SearchFormUi, SearchAgainWithoutATextOpensTheDialogAndSearchesWithItsChoice) {
    WhenShown([&] {
        QTest::keyClicks(&form_.TextEdit(), "nop");
        form_.KindButton(1).setChecked(true);
        QTest::mouseClick(&form_.SearchButton(), Qt::LeftButton);
    });
    const auto found = search_.SearchAgain(records_, {0, 0, false});
    EXPECT_TRUE(shown_);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Caret, 2);
    EXPECT_EQ(search_.Query.Kind, 'F');
    EXPECT_FALSE(search_.Query.CaseSensitive);

    // With a text F3 searches at once; at the page end the box says so.
    shown_ = false;
    const auto next = search_.SearchAgain(records_, *found);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(search_.SearchAgain(records_, *next), std::nullopt);
    EXPECT_FALSE(shown_);
    EXPECT_EQ(ui_.Informations, std::vector<std::string>{"Text: \" nop \" not Found"});
}

TEST_F(SearchFormUi, TheEditRefusesWhatTheCodePageLacks) {
    WhenShown([&] {
        for (const QChar c : QString::fromUtf8("Пуск€✓"))
            QTest::sendKeyEvent(QTest::Click, &form_.TextEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        EXPECT_EQ(form_.TextEdit().text(), QString::fromUtf8("Пуск€"));
        QTest::mouseClick(&form_.SearchButton(), Qt::LeftButton);
    });
    search_.Find(records_, {0, 0, false});
    EXPECT_EQ(search_.Query.Text, "\xCF\xF3\xF1\xEA\x88");
}

TEST_F(SearchFormUi, CaptionsFollowTheLanguageAndKeepTheirSpelling) {
    form_.SetLanguage('R');
    EXPECT_EQ(form_.windowTitle(), "Поиск");
    EXPECT_EQ(form_.SearchButton().text(), "Найти");
    EXPECT_EQ(form_.CaseBox().text(), "Учитывать реистр");
    EXPECT_EQ(form_.KindButton(7).text(), "Во всех");
    form_.SetLanguage('E');
    EXPECT_EQ(form_.windowTitle(), "Search");
    EXPECT_EQ(form_.TextLabel().text(), "Text to find");
    EXPECT_EQ(form_.KindButton(2).text(), "Vetrex");
    EXPECT_EQ(form_.KindButton(5).text(), "Conditions vector");
    EXPECT_EQ(form_.CancelButton().text(), "Cancel");
}

} // namespace
} // namespace zk
