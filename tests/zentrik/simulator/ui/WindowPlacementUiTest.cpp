// Where the debug windows stand: restored from the desktop file, kept on the screen, and
// placed beside the main window the first time.
#include "tests/support/TestFiles.h"
#include "tests/zentrik/simulator/ui/DbgWindowsHost.h"

#include "zentrik/simulator/ui/DbgWindows.h"
#include "common/IniFile.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <limits>

namespace zk {
namespace {

class WindowPlacement : public testing::Test, protected test::TDbgWindowsHost {
protected:
    std::vector<TCustomDbgForm*> All() const {
        std::vector<TCustomDbgForm*> all;
        for (int slot = 0; slot < static_cast<int>(TDbgSlot::Count); ++slot)
            for (TCustomDbgForm* w : windows_->Windows(static_cast<TDbgSlot>(slot))) all.push_back(w);
        return all;
    }
    // Every window of the chip, as its menu item would open it.
    std::vector<TCustomDbgForm*> Present() const {
        std::vector<TCustomDbgForm*> present;
        for (TCustomDbgForm* w : All())
            if (w->MenuItem->isVisible()) present.push_back(w);
        return present;
    }
    void Save(TIniFile& ini) {
        for (TCustomDbgForm* w : All()) w->SaveToIni(ini);
    }
    void Load(const TIniFile& ini) {
        for (TCustomDbgForm* w : All()) w->LoadFromIni(ini);
    }
    // A window system frames the windows it shows: only then are frame and client apart.
    void WaitUntilShown() {
        for (TCustomDbgForm* w : All())
            if (w->isVisible()) { EXPECT_TRUE(QTest::qWaitForWindowExposed(w)); }
    }
    QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

// A session: the program starts, reads the desktop, simulates with the windows that were
// open, ends the simulation and writes the desktop again.
TEST_F(WindowPlacement, WindowsStayPutOverRestarts) {
    const std::filesystem::path file = test::FreshTestFolder() / "p.ini";
    {
        Build("ATMega128", true);
        debug_->Start(false);
        int place = 0;
        for (TCustomDbgForm* w : Present()) {
            w->move(40 + 23 * place, 30 + 17 * place);
            w->show();
            ++place;
        }
        WaitUntilShown();
        debug_->Finish();
        TIniFile ini(file);
        Save(ini);
        ini.UpdateFile();
        Clear();
    }
    const std::string first = test::ReadFileBytes(file);
    for (int restart = 0; restart < 3; ++restart) {
        Build("ATMega128", true);
        Load(TIniFile(file));
        debug_->Start(false);
        WaitUntilShown();
        debug_->Finish();
        std::filesystem::remove(file);
        TIniFile ini(file);
        Save(ini);
        ini.UpdateFile();
        Clear();
        ASSERT_EQ(test::ReadFileBytes(file), first) << "restart " << restart;
    }
}

// Numbers near the ends of an int, or just off the screen: every window shows wholly on
// the screen, the processor window at least with its title bar.
TEST_F(WindowPlacement, StoredNumbersOfAnySizeShowOnTheScreen) {
    Build("ATMega128", true);
    const QRect area = Area();
    main_.setGeometry(area.adjusted(20, 30, -20, -20));
    main_.show();
    debug_->Start(false);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const std::pair<int32_t, int32_t> stored[] = {{kMax, kMax}, {kMin, kMin}, {-30, -1}, {kMax, kMin}};
    for (const auto& [left, top] : stored)
        for (TCustomDbgForm* w : Present()) {
            SCOPED_TRACE(w->windowTitle().toStdString() + " at " + std::to_string(left) + "," + std::to_string(top));
            TIniFile ini(test::FreshTestFolder() / "p.ini");
            for (const char* key : {"Width", "Height"}) ini.WriteInteger(w->Section, key, kMax);
            ini.WriteInteger(w->Section, "Left", left);
            ini.WriteInteger(w->Section, "Top", top);
            w->hide();
            w->LoadFromIni(ini);
            w->show();
            const QRect frame = w->frameGeometry();
            EXPECT_GE(frame.top(), area.top());
            EXPECT_LE(frame.top(), area.bottom());
            EXPECT_GT(frame.right(), area.left());
            EXPECT_LT(frame.left(), area.right());
            if (w != windows_->Window(TDbgSlot::Processor)) {
                EXPECT_TRUE(area.contains(frame));
                // Just off the top left corner: at the corner.
                if (left == -30) { EXPECT_EQ(frame.topLeft(), area.topLeft()); }
            }
        }
}

// A new project, saved before its first simulation: the windows that open by themselves,
// and those the user opens next, go over the main window clear of each other.
TEST_F(WindowPlacement, FirstTimeWindowsGoOverTheMainWindowClearOfEachOther) {
    const std::filesystem::path file = test::FreshTestFolder() / "p.ini";
    Build("ATMega128", true);
    {
        TIniFile ini(file);
        Save(ini);
        ini.UpdateFile();
    }
    Clear();
    Build("ATMega128", true);
    Load(TIniFile(file));
    const QRect area = Area();
    main_.setGeometry(area.adjusted(area.width() / 8, area.height() / 8, -area.width() / 8, -area.height() / 8));
    main_.show();
    debug_->Start(false);
    std::vector<TCustomDbgForm*> open;
    for (TCustomDbgForm* w : Present())
        if (w->isVisible()) open.push_back(w);
    ASSERT_GE(open.size(), 2u);
    for (TDbgSlot slot : {TDbgSlot::Ports, TDbgSlot::EEPROM}) {
        windows_->Window(slot)->MenuItem->trigger();
        open.push_back(windows_->Window(slot));
    }
    for (size_t i = 0; i < open.size(); ++i) {
        const QRect frame = open[i]->frameGeometry();
        SCOPED_TRACE(open[i]->windowTitle().toStdString());
        EXPECT_TRUE(area.contains(frame));
        EXPECT_TRUE(frame.intersects(main_.frameGeometry()));
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(frame.intersects(open[j]->frameGeometry())) << open[j]->windowTitle().toStdString();
    }
}

} // namespace
} // namespace zk
