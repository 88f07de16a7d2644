#include "tests/support/TestFiles.h"

#include "zentrik/app/QtUi.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zk {
namespace {

namespace fs = std::filesystem;

// The real print dialog, its buttons pressed in turn as long as it shows.
class PrintDialogUi : public testing::Test {
protected:
    PrintDialogUi() : folder_(test::FreshTestFolder()), ui_(nullptr, [] { return std::string(); }) {
        QObject::connect(&presser_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog || buttons_.empty()) return;
            dialog->findChild<QDialogButtonBox*>()->button(buttons_.front())->click();
            buttons_.pop_front();
        });
        presser_.start(20);
    }

    // The dialog's answer with the printer set to print into File; what MayWrite was asked.
    std::optional<std::string> Choose(const fs::path& file, std::deque<QDialogButtonBox::StandardButton> buttons,
                                      bool mayWrite) {
        buttons_ = std::move(buttons);
        ui_.Printer().setOutputFormat(QPrinter::PdfFormat);
        ui_.Printer().setOutputFileName(QString::fromStdString(file.string()));
        return ui_.ChoosePrinter([&](const std::string& name) {
            Asked.push_back(name);
            return mayWrite;
        });
    }

    fs::path folder_;
    TQtUi ui_;
    QTimer presser_;
    std::deque<QDialogButtonBox::StandardButton> buttons_;
    std::vector<std::string> Asked;
};

// A FIFO that no program reads is put to the check before the dialog opens it, which would
// wait for a reader for ever: refused, the dialog stays until cancelled. A file allowed is left
// to the print, as a link that leads nowhere is, which the dialog's own check would make a file.
TEST_F(PrintDialogUi, TheFileIsCheckedBeforeTheDialogTouchesIt) {
    const fs::path fifo = folder_ / "blink.alp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Choose(fifo, {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}, false), std::nullopt);
    EXPECT_EQ(Asked, std::vector<std::string>{fifo.string()});
    EXPECT_TRUE(fs::is_fifo(fifo));

    Asked.clear();
    const fs::path pdf = folder_ / "page.pdf";
    EXPECT_EQ(Choose(pdf, {QDialogButtonBox::Ok}, true), pdf.string());
    EXPECT_EQ(Asked, std::vector<std::string>{pdf.string()});
    EXPECT_FALSE(fs::exists(pdf)) << "the print writes it, not the dialog";

    Asked.clear();
    const fs::path link = folder_ / "link.pdf";
    fs::create_symlink(folder_ / "nowhere.pdf", link);
    EXPECT_EQ(Choose(link, {QDialogButtonBox::Ok}, true), link.string());
    EXPECT_EQ(Asked, std::vector<std::string>{link.string()});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(folder_ / "nowhere.pdf"));
}

// The dialog prints a relative name into the home folder, whatever the working folder is: that
// file is the one checked and asked about, never the working folder's.
TEST_F(PrintDialogUi, ARelativeNameIsCheckedWhereTheDialogPrintsIt) {
    const fs::path home = QDir::homePath().toStdString();
    const fs::path name = "zk-print-dialog-relative.pdf";
    EXPECT_EQ(Choose(name, {QDialogButtonBox::Ok}, true), (home / name).string());
    EXPECT_EQ(Asked, std::vector<std::string>{(home / name).string()});

    Asked.clear();
    const fs::path climbing = fs::path("sub/..") / name;
    EXPECT_EQ(Choose(climbing, {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}, false), std::nullopt);
    EXPECT_EQ(Asked, std::vector<std::string>{(home / climbing).string()});
}

} // namespace
} // namespace zk
