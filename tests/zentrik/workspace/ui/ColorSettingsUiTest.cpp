/*
 * Checks that page colours make the round trip through the user's QSettings. TColorSettings
 * supplies the values that a TWPage reads when it is built or on ReadColors, and stores them on
 * WriteColors, under the "Colors/" group of the "Zentrik" settings. The fixture points user-scope
 * settings at a fresh folder, so stored values from one test do not leak into another.
 */
#include "tests/support/TestFiles.h"

#include "zentrik/workspace/WPage.h"
#include "zentrik/workspace/ui/ColorSettings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <map>

namespace zk {
namespace {

// Each test keeps Zentrik's settings in a folder of its own.
class ColorSettings : public testing::Test {
protected:
    ColorSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(test::FreshTestFolder().string()));
    }
    // Store writes straight through QSettings rather than TColorSettings, so the read path is
    // checked on its own.
    static void Store(const std::map<std::string, QVariant>& values) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Zentrik");
        for (const auto& [name, value] : values) settings.setValue("Colors/" + QString::fromStdString(name), value);
    }
};

TEST_F(ColorSettings, ReadingTakesWholeNumbersAndFallsBackToTheDefaults) {
    TPageColors stored;
    stored.Algorithm = 0x010203;
    stored.Edit = 0x00FF00;
    stored.PrePaste = 0x808080;
    struct TCase {
        const char* Name;
        std::map<std::string, QVariant> Values;
        TPageColors Expected;
    };
    // A stored string counts when it reads as a whole number ("65280" is 0x00FF00). A single entry
    // that does not, such as "abc" or "1.5", sends every colour back to its default, valid
    // neighbours included.
    const TCase cases[] = {
        {"all missing", {}, TPageColors()},
        {"some stored", {{"Algorithm", 0x010203}, {"Edit", "65280"}, {"PrePaste", 0x808080}}, stored},
        {"no whole number", {{"Algorithm", 0x010203}, {"Edit", "abc"}, {"PrePaste", 0x808080}}, TPageColors()},
        {"a fraction", {{"Algorithm", "1.5"}}, TPageColors()},
    };
    for (const TCase& c : cases) {
        // Each case gets its own subfolder, so values stored by the previous case are not read.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((test::FreshTestFolder() / c.Name).string()));
        Store(c.Values);
        TColorSettings settings;
        TWPage page(settings);
        EXPECT_EQ(page.Colors, c.Expected) << c.Name;
    }
}

TEST_F(ColorSettings, WrittenColoursComeBackThroughAFreshSettingsObject) {
    TPageColors colors{0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006, 0x000007, 0x000008, 0x000009};
    {
        TColorSettings settings;
        TWPage page(settings);
        page.Colors = colors;
        page.WriteColors();
    }
    colors.SelectedTextBackground = TPageColors().SelectedTextBackground;  // never stored
    TColorSettings fresh;
    TWPage page(fresh);
    EXPECT_EQ(page.Colors, colors);
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Zentrik");
    EXPECT_EQ(settings.value("Colors/ErrorExePoint").toString(), "7");
    // The key is stored with this exact capitalisation, which the second check pins down.
    EXPECT_FALSE(settings.contains("Colors/ErrorexePoint"));
}

TEST_F(ColorSettings, ReadingAgainTakesTheNewValues) {
    TColorSettings settings;
    TWPage page(settings);
    Store({{"Selected", 0x123456}});
    // ReadColors reads the store again after the page was built, and so picks up the value stored
    // later.
    page.ReadColors();
    EXPECT_EQ(page.Colors.Selected, 0x123456u);
}

} // namespace
} // namespace zk
