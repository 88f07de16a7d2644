#include "dokrano/ui/DkUi.h"

#include "dokrano/ui/RichTextCommands.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zk::dokrano {
namespace {

// Answers the next file dialog as a user does: picks Type from the list with the keyboard,
// types Name and accepts. Where the dialog started goes to StartedIn.
void Answer(const QString& type, const QString& name, QString& startedIn) {
    QTimer::singleShot(0, [type, name, &startedIn] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        startedIn = dialog->directory().absolutePath();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(types->findText(type), -1) << type.toStdString();
        types->setFocus();
        while (types->currentText() != type) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(types, &down);
        }
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(file, nullptr);
        file->setText(name);
        static_cast<QDialog*>(dialog)->accept();
    });
}

// The font dialog opens on the text's family, style and size, and OK alone changes nothing,
// also where the text's family is not installed; a change made in it is the only change.
TEST(DkUiTest, TheFontDialogOpensOnTheCurrentFont) {
    QWidget parent;
    TQtDkUi ui(&parent, QString());
    QFont bold("DejaVu Sans", 12);
    bold.setBold(true);
    QFont bigger("DejaVu Sans", 18);
    bigger.setPointSize(20);
    struct TCase {
        QFont Current;
        std::function<void(QFontDialog&)> Change;
        QFont Expected;
    };
    const TCase cases[] = {
        {QFont("DejaVu Sans", 18), {}, QFont("DejaVu Sans", 18)},
        {bold, {}, bold},
        {QFont("Times New Roman", 12), {}, QFont("Times New Roman", 12)},
        {QFont("DejaVu Sans", 18),
         [](QFontDialog& dialog) {
             QFont font = dialog.currentFont();
             font.setPointSize(20);
             dialog.setCurrentFont(font);
         },
         bigger},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Current.toString().toStdString());
        QFont shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = dialog->currentFont();
            if (c.Change) c.Change(*dialog);
            dialog->accept();
        });
        const std::optional<QFont> chosen = ui.ChooseFont(c.Current);
        EXPECT_EQ(shown.family(), QFontInfo(c.Current).family());
        EXPECT_EQ(shown.italic(), c.Current.italic());
        EXPECT_EQ(shown.weight(), c.Current.weight());
        EXPECT_EQ(shown.pointSize(), c.Current.pointSize());
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, c.Expected) << chosen->toString().toStdString();
    }
}

// The export dialogs start in the documents folder and give a bare name the chosen type's
// extension.
TEST(DkUiTest, ExportDialogsStartInDocumentsAndAddTheExtension) {
    const QString documents = QString::fromStdString(zk::test::FreshTestFolder().string());
    QWidget parent;
    TQtDkUi ui(&parent, documents);
    const QStringList itemTypes = QtNameFilters(ExportTypes);
    struct TCase {
        QString type, name, file;
        int number;
    };
    const TCase cases[] = {
        {itemTypes[3], "page", "page.htm", 4},
        {itemTypes[0], "item", "item.rtf", 1},
        {itemTypes[3], "notes.txt", "notes.txt", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString startedIn;
        Answer(c.type, c.name, startedIn);
        const std::optional<IDkUi::TChosenFile> chosen = ui.ChooseTypedFile(true, QStringLiteral("Сохранение"), ExportTypes);
        EXPECT_EQ(startedIn, documents);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->Path, QDir(documents).filePath(c.file));
        EXPECT_EQ(chosen->Type, c.number);
    }

    const QStringList wholeTypes = {QStringLiteral("Файлы RTF (*.rtf)"), QStringLiteral("Text (*.txt)")};
    QString startedIn;
    Answer(wholeTypes[1], "spec", startedIn);
    const auto chosen = ui.ChooseTypedSaveFile(QStringLiteral("Сохранить"), wholeTypes);
    EXPECT_EQ(startedIn, documents);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, QDir(documents).filePath("spec.txt"));
    EXPECT_EQ(chosen->second, 1);
}

// The save and export dialogs put no question of their own about a file that exists:
// whether it may be replaced is asked only once it is known that it may be written at all
// (no other window's document, not the document exported).
TEST(DkUiTest, SaveDialogsLeaveTheReplaceQuestionToTheirCaller) {
    const std::filesystem::path folder = zk::test::FreshTestFolder();
    zk::test::WriteFileBytes(folder / "doc.dk", "kept");
    const QString folderPath = QString::fromStdString(folder.string());
    QWidget parent;
    TQtDkUi ui(&parent, folderPath);
    const QStringList wholeTypes = {QStringLiteral("Все (*)")};
    const struct {
        const char* What;
        QString Caption;
        std::function<std::optional<QString>()> Choose;
    } dialogs[] = {
        {"document", DocumentSaveCaption, [&] { return ui.ChooseSaveFile(QDir(folderPath).filePath("new.dk")); }},
        {"item export", QStringLiteral("Сохранение"),
         [&]() -> std::optional<QString> {
             const auto chosen = ui.ChooseTypedFile(true, QStringLiteral("Сохранение"), QStringLiteral("Все (*)|*"));
             return chosen ? std::optional(chosen->Path) : std::nullopt;
         }},
        {"assembled export", QStringLiteral("Сохранить"),
         [&]() -> std::optional<QString> {
             const auto chosen = ui.ChooseTypedSaveFile(QStringLiteral("Сохранить"), wholeTypes);
             return chosen ? std::optional(chosen->first) : std::nullopt;
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.What);
        QStringList boxes;
        QTimer::singleShot(0, &parent, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), d.Caption);
            // A box the dialog puts up on accepting is noted and answered No.
            QTimer::singleShot(0, &parent, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    boxes << box->text();
                    box->button(QMessageBox::No)->click();
                }
            });
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(file, nullptr);
            file->setText(QStringLiteral("doc.dk"));
            static_cast<QDialog*>(dialog)->accept();
            if (dialog->isVisible()) dialog->reject();
        });
        EXPECT_EQ(d.Choose(), QDir(folderPath).filePath("doc.dk"));
        EXPECT_EQ(boxes, QStringList());
    }
}

} // namespace
} // namespace zk::dokrano
