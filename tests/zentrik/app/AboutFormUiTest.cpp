#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/workspace/ui/AboutForm.h"
#include "common/DataDir.h"
#include "tests/support/TestFiles.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <functional>

namespace zk {
namespace {

class AboutFormUi : public testing::Test {
protected:
    AboutFormUi() {
        about_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&about_));
    }
    test::TScriptedUi ui_;
    TAboutForm about_{"Zentrik for AVR", ui_};
};

TEST_F(AboutFormUi, ShowsTheTitleVersionAndContacts) {
    EXPECT_EQ(about_.windowTitle(), "Zentrik for AVR");
    QStringList texts;
    for (const QLabel* label : about_.findChildren<QLabel*>()) texts << label->text();
    for (const char* text : {"Zentrik for AVR", "Version 4.0", "e-mail:", "home page:", "zentrik@example.org",
                             "https://www.example.org/zentrik/"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
}

TEST_F(AboutFormUi, AKeyAClickAndOkEachCloseIt) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"key", [this] { QTest::keyClick(&about_, Qt::Key_X); }},
        {"Enter", [this] { QTest::keyClick(&about_, Qt::Key_Return); }},
        {"click", [this] { QTest::mouseClick(&about_, Qt::LeftButton, {}, QPoint(about_.width() - 3, 3)); }},
        {"picture", [this] { QTest::mouseClick(&about_.Picture(), Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"Ok", [this] { QTest::mouseClick(&about_.OkButton(), Qt::LeftButton); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        about_.show();
        ASSERT_TRUE(about_.isVisible());
        close();
        EXPECT_FALSE(about_.isVisible());
        EXPECT_EQ(about_.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(ui_.Urls.empty());
}

TEST_F(AboutFormUi, TheLinksOpenThroughTheUiAndTheEMailTurnsMaroon) {
    QTest::mouseClick(&about_.EMail(), Qt::LeftButton);
    QTest::mouseClick(&about_.HomePage(), Qt::LeftButton);
    EXPECT_EQ(ui_.Urls, (std::vector<std::string>{"mailto:zentrik@example.org", "https://www.example.org/zentrik/"}));
    EXPECT_TRUE(about_.isVisible());
    EXPECT_EQ(about_.EMail().palette().color(QPalette::WindowText), QColor(128, 0, 0));
    EXPECT_EQ(about_.HomePage().palette().color(QPalette::WindowText), QColor(0, 0, 255));
    const QImage shot = about_.EMail().grab().toImage();
    bool maroon = false;
    for (int y = 0; y < shot.height() && !maroon; ++y)
        for (int x = 0; x < shot.width() && !maroon; ++x) maroon = shot.pixelColor(x, y) == QColor(128, 0, 0);
    EXPECT_TRUE(maroon);
}

TEST_F(AboutFormUi, ThePictureAndTheEtchedLineArePainted) {
    const QImage picture(QString::fromStdString((DataDirectory() / "BMP" / "ZK.bmp").string()));
    ASSERT_FALSE(picture.isNull());
    const QImage shot = about_.grab().toImage();
    const QPoint origin = about_.Picture().mapTo(&about_, QPoint(0, 0));
    for (const QPoint at : {QPoint(0, 0), QPoint(60, 14), QPoint(44, 52), QPoint(picture.width() - 1, picture.height() - 1)})
        EXPECT_EQ(shot.pixelColor(origin + at), picture.pixelColor(at)) << at.x() << "," << at.y();

    const int y = about_.OkButton().geometry().top() - 10;
    for (const int x : {10, about_.width() / 2, about_.width() - 11}) {
        EXPECT_EQ(shot.pixelColor(x, y), QColor(128, 128, 128)) << x;
        EXPECT_EQ(shot.pixelColor(x, y + 1), QColor(255, 255, 255)) << x;
    }
    EXPECT_NE(shot.pixelColor(9, y), QColor(128, 128, 128));
    EXPECT_NE(shot.pixelColor(about_.width() - 10, y), QColor(128, 128, 128));
}

// The picture is read as every input: a pipe in its place in the data folder shows none at
// once instead of hanging the box.
TEST(AboutFormData, APipeInThePicturesPlaceShowsNoPicture) {
    const std::filesystem::path data = test::FreshTestFolder();
    std::filesystem::create_directory(data / "BMP");
    ASSERT_EQ(mkfifo((data / "BMP" / "ZK.bmp").c_str(), 0600), 0);
    const QByteArray shipped = qgetenv("ZENTRIK_DATA_DIR");
    qputenv("ZENTRIK_DATA_DIR", QByteArray::fromStdString(data.string()));
    test::TScriptedUi ui;
    TAboutForm about("Zentrik for AVR", ui);
    qputenv("ZENTRIK_DATA_DIR", shipped);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.Picture().size(), QSize(96, 96));
}

} // namespace
} // namespace zk
