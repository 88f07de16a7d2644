#include "tests/support/SettingsFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/zentrik/workspace/PageFixtures.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/app/ZentrikApplication.h"

#include <QAction>
#include <QSettings>

#include <gtest/gtest.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

class UninstallUi : public testing::Test {
protected:
    UninstallUi() : folder_(test::FreshTestFolder()) {
        test::UseSettingsFolder(folder_ / "config");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder_ / "data").string()));
    }

    static QSettings Settings() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentrik"));
    }

    // Zentrik with a changed page, as if run from the installation at folder_/prefix.
    TUninstallCommand& Start(bool answer) {
        test::WriteFile((folder_ / "proj.alp").string(), test::PageFile(4, test::SampleBlock(), test::SampleRecords()));
        Settings().setValue("General/AutoLoad", QString::fromStdString((folder_ / "proj.alp").string()));
        app_ = std::make_unique<TZentrikApplication>(&ui_);
        TUninstallCommand& command = app_->Uninstall();
        command.Installation = folder_ / "prefix";
        command.Ask = [this, answer](const std::string& text) {
            asked_.push_back(text);
            return answer;
        };
        command.Launch = [this](const fs::path& program) { started_.push_back(program); };
        app_->Start();
        app_->DB().SetChanged(true);
        return command;
    }

    void Trigger() { app_->Window().Action(TComponent::UnInstallMenu)->trigger(); }

    fs::path folder_;
    test::TScriptedUi ui_;
    std::unique_ptr<TZentrikApplication> app_;
    std::vector<std::string> asked_;
    std::vector<fs::path> started_;
};

TEST_F(UninstallUi, NoLeavesEverythingAsItWas) {
    Start(false);
    EXPECT_TRUE(app_->Window().Action(TComponent::UnInstallMenu)->isEnabled());
    Trigger();
    EXPECT_EQ(asked_, std::vector<std::string>{"Do you want to uninstall Zentrik?"});
    EXPECT_TRUE(ui_.Questions.empty());
    EXPECT_TRUE(app_->Window().isVisible());
    EXPECT_FALSE(Settings().contains("Versions/Uninstall"));
    EXPECT_TRUE(started_.empty());
}

TEST_F(UninstallUi, TheSaveQuestionComesFirstAndItsCancelStopsTheUninstall) {
    Start(true);
    ui_.Answers = {IUi::TAnswer::Cancel};
    Trigger();
    EXPECT_EQ(ui_.Questions.size(), 1u);
    EXPECT_TRUE(app_->Window().isVisible());
    EXPECT_FALSE(Settings().contains("Versions/Uninstall"));
    EXPECT_TRUE(started_.empty());

    ui_.Answers = {IUi::TAnswer::No};
    Trigger();
    EXPECT_FALSE(app_->Window().isVisible());
    EXPECT_EQ(Settings().value("Versions/Uninstall").toString(), "V40");
    EXPECT_EQ(started_, std::vector<fs::path>{folder_ / "prefix" / "bin" / "uninstallzk"});
    // The installation registered itself at start for the uninstaller.
    EXPECT_EQ(Settings().value("Versions/V40/Destination folder").toString().toStdString(), (folder_ / "prefix").string());
    EXPECT_EQ(Settings().value("Versions/V40/Start menu folder").toString().toStdString(),
              (folder_ / "data" / "applications" / "zentrik").string());
}

TEST_F(UninstallUi, ABuildTreeOffersNoUninstallAndSaysWhy) {
    app_ = std::make_unique<TZentrikApplication>(&ui_);
    app_->Start();
    const QAction* item = app_->Window().Action(TComponent::UnInstallMenu);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->statusTip().contains("build tree"));
    EXPECT_EQ(item->toolTip(), item->statusTip());
    EXPECT_FALSE(Settings().contains("Versions/V40/Destination folder"));
}

} // namespace
} // namespace zk
