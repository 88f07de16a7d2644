#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/HelpWindow.h"
#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/workspace/MessageExceptions.h"
#include "zentrik/chip/ui/ClicheForm.h"
#include "zentrik/workspace/ui/EnviromentOptionsForm.h"
#include "zentrik/workspace/ui/SearchForm.h"
#include "common/CodePage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zk {
namespace {

namespace fs = std::filesystem;
using C = TComponent;

class EnviromentOptionsUi : public testing::Test {
protected:
    EnviromentOptionsUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
    }

    static QSettings Settings() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
    }

    TZentrikApplication& Start() {
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        app_->Start();
        return *app_;
    }
    TEnviromentOptionsForm& Form() { return app_->Window().EnviromentOptions(); }

    // Opens the dialog from its menu item; Act runs while it is shown and ends it.
    void OpenDialog(const std::function<void(TEnviromentOptionsForm&)>& act) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = Form().isVisible();
            act(Form());
            if (Form().isVisible()) Form().reject();
        });
        app_->Window().Action(C::EnviromentOptionsMenu)->trigger();
        EXPECT_TRUE(shown);
    }

    fs::path folder_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
};

TEST_F(EnviromentOptionsUi, AStoredOutputTypeIsPulledIntoTheItems) {
    struct TCase {
        QVariant Stored;  // invalid: no value
        int Shown;
    };
    const TCase cases[] = {{7, 2}, {-1, 0}, {QVariant(), 0}, {1, 1}, {"Intel", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored.toString().toStdString());
        fs::remove_all(folder_ / "config");
        if (c.Stored.isValid()) Settings().setValue("General/Type of output file", c.Stored);
        Start();
        EXPECT_EQ(app_->EnviromentOptions().StoredOutputType(), c.Shown);
        app_->Controller().NewProject();
        OpenDialog([&](TEnviromentOptionsForm& form) {
            EXPECT_EQ(form.OutputTypeBox().currentIndex(), c.Shown);
            EXPECT_EQ(form.OutputTypeBox().currentText().toStdString(),
                      (std::array<const char*, 3>{"Binary", "Intel HEX", "General"})[static_cast<size_t>(c.Shown)]);
        });
        app_.reset();
    }
}

TEST_F(EnviromentOptionsUi, AColourChangeLeavesThePageAloneAndComesBackAfterARestart) {
    Start();
    app_->Controller().NewProject();
    ASSERT_FALSE(app_->DB().IsPageChanged());
    OpenDialog([](TEnviromentOptionsForm& form) {
        form.Sheets().setCurrentIndex(1);
        ASSERT_EQ(form.ColorList().count(), 8);
        EXPECT_EQ(form.ColorList().item(7)->text(), "Error Exe point");
        // The first entry is selected and its colour (black) framed in the grid.
        EXPECT_EQ(form.ColorList().currentRow(), 0);
        EXPECT_EQ(form.Grid().Cell(), 0);
        form.ColorList().setCurrentRow(1);
        EXPECT_EQ(form.Grid().Cell(), 9);  // red
        form.ColorList().setCurrentRow(7);
        QTest::mouseClick(&form.Grid(), Qt::LeftButton, {}, form.Grid().CellRect(1).center());
        EXPECT_EQ(form.Grid().Cell(), 1);
        QTest::mouseClick(&form.OkButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(app_->DB().IsPageChanged());
    EXPECT_EQ(app_->PageView().Colors.ErrorExePoint, 0x000080u);
    app_.reset();

    EXPECT_EQ(Settings().value("Colors/ErrorExePoint").toLongLong(), 0x80);
    Start();
    EXPECT_EQ(app_->PageView().Colors.ErrorExePoint, 0x000080u);
    EXPECT_EQ(app_->PageView().Colors.Edit, 0x0000FFu);
}

TEST_F(EnviromentOptionsUi, AColourOutsideTheGridFramesNoCell) {
    Settings().setValue("Colors/Disabled", 0x123456);
    Start();
    app_->Controller().NewProject();
    OpenDialog([](TEnviromentOptionsForm& form) {
        form.ColorList().setCurrentRow(2);
        EXPECT_EQ(form.Grid().Cell(), -1);
        form.ColorList().setCurrentRow(3);
        EXPECT_EQ(form.Grid().Cell(), 9);
    });
}

TEST_F(EnviromentOptionsUi, ANewOutputTypeMarksThePageChangedAndIsStored) {
    Start();
    app_->Controller().NewProject();
    OpenDialog([](TEnviromentOptionsForm& form) {
        form.OutputTypeBox().setCurrentIndex(1);
        QTest::mouseClick(&form.OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(app_->DB().IsPageChanged());
    EXPECT_EQ(app_->EnviromentOptions().StoredOutputType(), 1);
    EXPECT_EQ(Settings().value("General/Type of output file").toInt(), 1);
    EXPECT_TRUE(app_->Window().Panel(1).text() == "Modified");
}

TEST_F(EnviromentOptionsUi, OkWithRussianSwitchesEverythingAtOnce) {
    Start();
    app_->Controller().NewProject();
    app_->Window().ShowHelp();
    OpenDialog([](TEnviromentOptionsForm& form) {
        EXPECT_EQ(form.windowTitle(), "Enviroment Options");
        EXPECT_EQ(form.LanguageBox().currentIndex(), 0);
        form.LanguageBox().setCurrentIndex(1);
        QTest::mouseClick(&form.OkButton(), Qt::LeftButton);
    });
    TMainWindow& window = app_->Window();
    EXPECT_EQ(app_->Family().Language(), 'R');
    EXPECT_EQ(window.Action(C::FileMenu)->text(), "Файл");
    EXPECT_EQ(window.Action(C::TemplatesMenu)->text(), "Шаблоны...");
    EXPECT_EQ(window.Action(C::EnviromentOptionsMenu)->text(), "Опции среды...");
    EXPECT_EQ(CodePage::ToUtf8(AlgorithmText(7)), " \" не найдена");
    EXPECT_EQ(CurrentMessages().AVRMessages.Language(), 'R');
    EXPECT_EQ(window.Search().windowTitle(), "Поиск");
    EXPECT_EQ(window.Search().SearchButton().text(), "Найти");
    EXPECT_EQ(window.Search().CaseBox().text(), "Учитывать реистр");
    EXPECT_EQ(window.EnviromentOptions().windowTitle(), "Опции среды");
    EXPECT_EQ(window.EnviromentOptions().ColorList().item(4)->text(), "Иставляемый фрагмент");
    EXPECT_EQ(window.EnviromentOptions().Sheets().tabText(1), "Цвета");
    EXPECT_EQ(window.EnviromentOptions().CancelButton().text(), "Отмена");
    // The data table's search dialog too.
    EXPECT_EQ(window.TableSearch().windowTitle(), "Поиск в таблице данных");
    EXPECT_EQ(window.TableSearch().TextLabel().text(), "Текст для поиска:");
    EXPECT_EQ(window.TableSearch().CaseBox().text(), "Учитывать регистр");
    EXPECT_EQ(window.TableSearch().SearchButton().text(), "Найти");
    EXPECT_EQ(window.TableSearch().CancelButton().text(), "Отмена");
    // The items of the output type are the same in both languages.
    EXPECT_EQ(window.EnviromentOptions().OutputTypeBox().itemText(1), "Intel HEX");
    ASSERT_NE(window.Help(), nullptr);
    EXPECT_TRUE(window.Help()->Browser().source().toLocalFile().endsWith("ru/index.html"));
    window.close();
    EXPECT_EQ(Settings().value("General/Language").toString(), "R");
}

TEST_F(EnviromentOptionsUi, CancelChangesNothing) {
    Start();
    app_->Controller().NewProject();
    const TPageColors colors = app_->PageView().Colors;
    OpenDialog([](TEnviromentOptionsForm& form) {
        form.LanguageBox().setCurrentIndex(1);
        form.OutputTypeBox().setCurrentIndex(2);
        form.ColorList().setCurrentRow(0);
        QTest::mouseClick(&form.Grid(), Qt::LeftButton, {}, form.Grid().CellRect(12).center());
        QTest::mouseClick(&form.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(app_->Family().Language(), 'E');
    EXPECT_TRUE(app_->PageView().Colors == colors);
    EXPECT_FALSE(app_->DB().IsPageChanged());
    EXPECT_EQ(app_->EnviromentOptions().StoredOutputType(), 0);
    EXPECT_FALSE(Settings().contains("General/Type of output file"));
    EXPECT_FALSE(Settings().contains("Colors/Algorithm"));
    // The next showing starts from the program's values again.
    OpenDialog([](TEnviromentOptionsForm& form) {
        EXPECT_EQ(form.LanguageBox().currentIndex(), 0);
        EXPECT_EQ(form.OutputTypeBox().currentIndex(), 0);
        EXPECT_EQ(form.Grid().Cell(), 0);
    });
}

TEST_F(EnviromentOptionsUi, WithoutAProjectTheDialogStaysShut) {
    Start();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = Form().isVisible();
        Form().reject();
    });
    app_->Controller().EnvironmentOptions();
    QTest::qWait(10);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(app_->Window().Action(C::EnviromentOptionsMenu)->isEnabled());
}

using DialogMenusUi = EnviromentOptionsUi;

TEST_F(DialogMenusUi, TheMenusOpenTheAboutBoxAndTheClicheWindow) {
    Start();
    TMainWindow& window = app_->Window();
    EXPECT_TRUE(window.Action(C::AboutMenu)->isEnabled());
    QString about;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        about = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Space);
    });
    window.Action(C::AboutMenu)->trigger();
    EXPECT_EQ(about, "Zentrik for AVR");

    app_->Controller().NewProject();
    EXPECT_EQ(window.Cliches(), nullptr);
    window.Action(C::TemplatesMenu)->trigger();
    ASSERT_NE(window.Cliches(), nullptr);
    EXPECT_TRUE(window.Cliches()->isVisible());
    EXPECT_EQ(window.Cliches()->windowTitle(), "Cliches");
}

} // namespace
} // namespace zk
