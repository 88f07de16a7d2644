// The assembly from the main window, the assembled window's export, print and preview.
#include "DkFixture.h"
#include "common/CodePage.h"
#include "dokrano/DkFile.h"
#include "dokrano/ui/AssembledForm.h"
#include "dokrano/ui/PreviewForm.h"
#include "dokrano/ui/RichTextCommands.h"
#include "tests/support/PlainUser.h"

#include <QAction>
#include <QImage>
#include <QUrl>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

namespace zk::dokrano::test {
namespace {

namespace fs = std::filesystem;

class AssemblyTest : public TDkTest {
protected:
    // "Отчёт.dk": Введение (text and a picture), Цели (no body, a sub-item Задачи with a body),
    // opened.
    TForm1& Sample() {
        TDocumentTree tree;
        TDocumentItem intro;
        intro.Title = CodePage::FromUtf8("Введение");
        QTextDocument body;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        body.addResource(QTextDocument::ImageResource, QUrl("p.png"), picture);
        body.setHtml("<p>intro text</p><p><img src='p.png'></p>");
        intro.Body = WriteRtfDocument(body);
        TDocumentItem aims;
        aims.Title = CodePage::FromUtf8("Цели");
        TDocumentItem tasks;
        tasks.Title = CodePage::FromUtf8("Задачи");
        tasks.Body = "{\\rtf1\\ansi tasks text\\par}";
        aims.Children.push_back(tasks);
        tree.Items() = {intro, aims};
        SaveToFile(tree, File("Отчёт.dk").toStdString());
        return *main->OpenDocument(File("Отчёт.dk"));
    }

    TFrmRtf* Assembled() const {
        QMdiSubWindow* window = main->MdiArea().activeSubWindow();
        return window ? qobject_cast<TFrmRtf*>(window->widget()) : nullptr;
    }

    // "Экспорт ДК" on Form: the assembled window, or null.
    TFrmRtf* Assemble(TForm1& form) {
        main->MdiArea().setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form.parentWidget()));
        main->ExportAction->trigger();
        return Assembled();
    }
};

TEST_F(AssemblyTest, AssemblesIntoANewWindowLeavingTheDocumentAndTheClipboardAlone) {
    TForm1& form = Sample();
    form.Tree().setCurrentItem(Item(form, "Задачи"));
    Type(&form.Editor(), "typed ");
    QApplication::clipboard()->setText("the user's");

    struct TSeen {
        bool enabled = true, assembling = false, barShown = false;
        int maximum = 0;
        QString stage;
    } seen;
    // What the status bar shows once the first item is under way.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (main->AStatusProgressPanel2->Progress() == 0 || seen.barShown) return;
        seen = {main->isEnabled(), main->Assembling, main->AStatusProgressPanel2->isVisible(),
                main->AStatusProgressPanel2->MaxValue(), main->AStatusPanel2->Text()};
    });
    watch.start(0);
    TFrmRtf* window = Assemble(form);
    watch.stop();
    ASSERT_NE(window, nullptr);
    TFrmRtf& assembled = *window;

    EXPECT_EQ(assembled.windowTitle(), "Отчёт.dk");
    const QString text = assembled.Editor().toPlainText();
    EXPECT_TRUE(text.startsWith("Техническое задание на разработку программы \"Отчёт\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("2.1. Задачи\n\ntasks texttyped \n")) << "the body being edited is stored first\n" << text.toStdString();
    EXPECT_FALSE(seen.enabled);
    EXPECT_TRUE(seen.assembling);
    EXPECT_TRUE(seen.barShown);
    EXPECT_EQ(seen.maximum, 6);
    EXPECT_EQ(seen.stage, "Создание ДК...");

    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(main->Assembling);
    EXPECT_FALSE(main->AStatusProgressPanel2->isVisible());
    EXPECT_EQ(main->AStatusProgressPanel2->Progress(), 0);
    EXPECT_EQ(main->AStatusPanel2->Text(), "");
    EXPECT_EQ(main->AStatusPanel3->Text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's");
    EXPECT_EQ(form.EditingItem(), Item(form, "Задачи"));
    EXPECT_EQ(form.Tree().currentItem(), Item(form, "Задачи"));
    EXPECT_EQ(form.Editor().toPlainText(), "tasks texttyped ");
    EXPECT_FALSE(main->ExportButtonAction->isEnabled()) << "the assembled window is active";
    EXPECT_TRUE(main->ExportAction->isEnabled()) << "the menu item is there for every window";
    EXPECT_EQ(ui.Take(), QStringList());
}

TEST_F(AssemblyTest, AFailedAssemblyIsReportedAndLeavesNoWindow) {
    TForm1& form = Sample();
    main->Assembler = [](const TDocumentTree&, const QString&, QTextDocument&, IAssemblyProgress* progress) -> QStringList {
        progress->Start(4);
        progress->Step("1. Введение");
        throw std::runtime_error("out of memory");
    };
    EXPECT_EQ(Assemble(form), nullptr);
    EXPECT_EQ(ui.Take(), QStringList{"error|Ошибка|out of memory"});
    EXPECT_EQ(main->MdiArea().subWindowList().size(), 1);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_FALSE(main->Assembling);
    EXPECT_FALSE(main->AStatusProgressPanel2->isVisible());
    EXPECT_EQ(main->AStatusPanel3->Text(), "");
    EXPECT_TRUE(main->ExportButtonAction->isEnabled());
}

// A body that is not RTF is told by its item once the window stands; the others go in.
TEST_F(AssemblyTest, BodiesThatDoNotLoadAreToldByTheirItems) {
    TDocumentTree tree;
    TDocumentItem good, broken;
    good.Title = "Good";
    good.Body = "{\\rtf1\\ansi good text\\par}";
    broken.Title = CodePage::FromUtf8("Сломан");
    broken.Body = "\xcf\xf0\xe8\xe2\xe5\xf2"; // Windows-1251 text
    tree.Items() = {good, broken};
    SaveToFile(tree, File("Битый.dk").toStdString());
    TForm1& form = *main->OpenDocument(File("Битый.dk"));
    ui.Take();
    TFrmRtf* window = Assemble(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ui.Take(), QStringList{"error|Dokrano|Ошибка загрузки: 2. Сломан"});
    EXPECT_TRUE(window->Editor().toPlainText().contains("good text"));
}

TEST_F(AssemblyTest, ExportsInEveryFormOrReportsTheFailure) {
    TFrmRtf* window = Assemble(Sample());
    ASSERT_NE(window, nullptr);
    TFrmRtf& assembled = *window;
    zk::test::WriteFileBytes(folder / "img1.png", "not ours");
    const struct {
        int type;
        const char* file;
        std::string start;
    } cases[] = {
        {0, "out.rtf", "{\\rtf1"},
        {1, "out.txt", CodePage::FromUtf8("Техническое задание")},
        {2, "out-u.txt", std::string("\xff\xfe\x22\x04", 4)},
        {3, "css.html", "<!DOCTYPE html>"},
        {4, "inline.html", "<!DOCTYPE html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ui.TypedSaveFiles.push_back(std::pair(File(c.file), c.type));
        assembled.ExportButton->click();
        EXPECT_EQ(ui.Take(), QStringList{"typedsave|Сохранить|" + TFrmRtf::ExportTypes.join(";")});
        const std::string bytes = zk::test::ReadFileBytes(folder / c.file);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    }
    const std::string css = zk::test::ReadFileBytes(folder / "css.html");
    const std::string inline_ = zk::test::ReadFileBytes(folder / "inline.html");
    EXPECT_NE(css.find("<title>Отчёт</title>"), std::string::npos);
    EXPECT_NE(css.find("<style>"), std::string::npos);
    EXPECT_NE(inline_.find("<title>Отчёт</title>"), std::string::npos);
    EXPECT_EQ(inline_.find("<style>"), std::string::npos);
    // Each HTML file wrote its picture under a free number; the file that was there stays.
    EXPECT_NE(css.find("<img src=\"img2.png\""), std::string::npos);
    EXPECT_NE(inline_.find("<img src=\"img3.png\""), std::string::npos);
    EXPECT_EQ(zk::test::ReadFileBytes(folder / "img1.png"), "not ours");
    EXPECT_EQ(QImage(Q(folder / "img3.png")).pixelColor(0, 0), QColor(Qt::green));

    ui.TypedSaveFiles.push_back(std::pair(File("no/such/folder/out.rtf"), 0));
    assembled.ExportButton->click();
    EXPECT_EQ(ui.Take(), (QStringList{"typedsave|Сохранить|" + TFrmRtf::ExportTypes.join(";"), "error|Ошибка|Ошибка сохранения\n" + File("no/such/folder/out.rtf") + ": нет такого файла или папки"}));
    ui.TypedSaveFiles.push_back(std::nullopt);
    assembled.ExportButton->click();
    EXPECT_EQ(ui.Take().size(), 1) << "a cancelled dialog writes nothing";
}

// "Выгрузить" and the assembled export over the document's own file, however named, are
// refused before the user is asked whether to replace it; any other file that is there is
// replaced only after a Yes, and a No goes back to the dialog.
TEST_F(AssemblyTest, ExportsRefuseTheDocumentBeforeAskingToReplaceIt) {
    TForm1& form = Sample();
    const fs::path dk = folder / "Отчёт.dk";
    fs::create_symlink(dk.filename(), folder / "link.dk");
    const std::string saved = zk::test::ReadFileBytes(dk);
    form.Tree().setCurrentItem(Item(form, "Введение"));
    TFrmRtf* window = Assemble(form);
    ASSERT_NE(window, nullptr);
    ui.Take();
    const struct {
        std::string route;
        QString dialog;
        std::function<void(std::optional<QString>)> choose;
        std::function<void()> write;
    } routes[] = {
        {"item", "savetyped|Сохранение|" + ExportTypes,
         [&](std::optional<QString> file) {
             ui.TypedFiles.push_back(file ? std::optional(IDkUi::TChosenFile{*file, 1}) : std::nullopt);
         },
         [&] { form.RichText->Export(); }},
        {"assembled", "typedsave|Сохранить|" + TFrmRtf::ExportTypes.join(";"),
         [&](std::optional<QString> file) {
             ui.TypedSaveFiles.push_back(file ? std::optional(std::pair(*file, 0)) : std::nullopt);
         },
         [&] { window->ExportButton->click(); }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        for (const fs::path& target : {dk, folder / "link.dk"}) {
            route.choose(Q(target));
            route.write();
            EXPECT_EQ(ui.Take(), (QStringList{route.dialog, "error|Ошибка|Ошибка сохранения\n" + Q(target) +
                                                                 ": это входной файл, он не будет заменён"}));
        }
        EXPECT_EQ(zk::test::ReadFileBytes(dk), saved);
        const QString caption = route.dialog.section('|', 1, 1);
        const QString replace = "yesno|" + caption + "|" + File("other.rtf") + " уже существует.\nЗаменить его?";
        zk::test::WriteFileBytes(folder / "other.rtf", "kept");
        route.choose(File("other.rtf"));
        route.choose(std::nullopt);
        ui.YesNo.push_back(false);
        route.write();
        EXPECT_EQ(ui.Take(), (QStringList{route.dialog, replace, route.dialog}));
        EXPECT_EQ(zk::test::ReadFileBytes(folder / "other.rtf"), "kept");
        route.choose(File("other.rtf"));
        ui.YesNo.push_back(true);
        route.write();
        EXPECT_EQ(ui.Take(), (QStringList{route.dialog, replace}));
        EXPECT_EQ(zk::test::ReadFileBytes(folder / "other.rtf").substr(0, 6), "{\\rtf1");
        fs::remove(folder / "other.rtf");
    }
}

// The item export, the assembled export and its PDF are made from the open document: none
// replaces it, however it is named, and none is more open than it.
TEST_F(AssemblyTest, WindowWritersNeitherReplaceTheDocumentNorOpenItsFileWider) {
    TForm1& form = Sample();
    const fs::path dk = folder / "Отчёт.dk";
    fs::permissions(dk, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(dk.filename(), folder / "link.dk");
    const std::string saved = zk::test::ReadFileBytes(dk);
    form.Tree().setCurrentItem(Item(form, "Введение"));
    TFrmRtf* window = Assemble(form);
    ASSERT_NE(window, nullptr);
    ui.Take();
    const zk::test::TUmask umask(022);
    const struct {
        std::string route;
        std::function<void(const fs::path&)> write;
    } routes[] = {
        {"item", [&](const fs::path& target) {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{Q(target), 4});
             form.RichText->Export();
         }},
        {"assembled", [&](const fs::path& target) {
             ui.TypedSaveFiles.push_back(std::pair(Q(target), 3));
             window->ExportButton->click();
         }},
        {"pdf", [&](const fs::path& target) {
             ui.Printers.push_back([target](QPrinter& printer) {
                 printer.setOutputFormat(QPrinter::PdfFormat);
                 printer.setOutputFileName(Q(target));
                 return true;
             });
             window->PrintButton->click();
         }},
    };
    for (const auto& route : routes) {
        for (const fs::path& target : {dk, folder / "." / dk.filename(), folder / "link.dk"}) {
            SCOPED_TRACE(route.route + " to " + target.string());
            route.write(target);
            const QStringList log = ui.Take();
            EXPECT_EQ(log.value(log.size() - 1), "error|Ошибка|Ошибка сохранения\n" + Q(target) + ": это входной файл, он не будет заменён");
            EXPECT_EQ(zk::test::ReadFileBytes(dk), saved);
            EXPECT_TRUE(fs::is_symlink(folder / "link.dk"));
        }
        SCOPED_TRACE(route.route);
        const fs::path out = folder / (route.route + ".out");
        route.write(out);
        EXPECT_EQ(ui.Take().size(), 1) << "only the dialog";
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    }
    // The pictures of both HTML exports.
    for (const char* picture : {"img1.png", "img2.png"})
        EXPECT_EQ(fs::status(folder / picture).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write)
            << picture;
}

TEST_F(AssemblyTest, PrintsOnceUnderTheCaptionOrNothingWhenCancelled) {
    TFrmRtf* window = Assemble(Sample());
    ASSERT_NE(window, nullptr);
    TFrmRtf& assembled = *window;
    fs::create_directories(folder / "print");
    const fs::path pdf = folder / "print" / "printed.pdf";
    QString jobName;
    int copies = 0;
    ui.Printers.push_back([&](QPrinter& printer) {
        jobName = printer.docName();
        copies = printer.copyCount();
        printer.setOutputFileName(Q(pdf));
        return true;
    });
    assembled.PrintButton->click();
    EXPECT_EQ(ui.Take(), QStringList{"printer||"});
    EXPECT_EQ(jobName, "Отчёт.dk");
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(zk::test::ReadFileBytes(pdf).substr(0, 5), "%PDF-");

    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "print"), fs::directory_iterator()), 1)
        << "no temporary file is left";

    // A file there is replaced only after Yes, asked before the dialog closes.
    zk::test::WriteFileBytes(pdf, "older");
    for (const bool yes : {false, true}) {
        ui.YesNo.push_back(yes);
        ui.Printers.push_back([&](QPrinter& printer) {
            printer.setOutputFileName(Q(pdf));
            return true;
        });
        assembled.PrintButton->click();
        EXPECT_EQ(ui.Take(), (QStringList{"printer||", "yesno|Dokrano|" + Q(pdf) + " уже существует.\nЗаменить его?"}));
        EXPECT_EQ(zk::test::ReadFileBytes(pdf).substr(0, 5), yes ? "%PDF-" : "older");
    }

    fs::remove(pdf);
    ui.Printers.push_back([&](QPrinter& printer) {
        printer.setOutputFileName(Q(pdf));
        return false;
    });
    assembled.PrintButton->click();
    EXPECT_FALSE(fs::exists(pdf));
    ui.Take();

    ui.Printers.push_back([&](QPrinter& printer) {
        printer.setOutputFileName(Q(folder / "none" / "printed.pdf"));
        return true;
    });
    assembled.PrintButton->click();
    const QStringList log = ui.Take();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith("error|Ошибка|")) << log[1].toStdString();

    // Nothing that is no file, which the dialog would open and wait on, nor a file its user may
    // not write: refused when the dialog says OK.
    const fs::path fifo = folder / "print" / "fifo.pdf", dir = folder / "print" / "dir.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir);
    for (const auto& [file, why] : {std::pair(fifo, "это не обычный файл"), std::pair(dir, "это папка")}) {
        ui.Printers.push_back([file](QPrinter& printer) {
            printer.setOutputFileName(Q(file));
            return true;
        });
        assembled.PrintButton->click();
        EXPECT_EQ(ui.Take(), (QStringList{"printer||", "error|Ошибка|Ошибка сохранения\n" + Q(file) + ": " + why}));
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    const std::string failures = zk::test::AsPlainUser({folder / "print"}, [&] {
        const fs::path locked = folder / "print" / "locked.pdf";
        zk::test::WriteFileBytes(locked, "locked");
        ::chmod(locked.c_str(), 0444);
        ui.Printers.push_back([locked](QPrinter& printer) {
            printer.setOutputFileName(Q(locked));
            return true;
        });
        assembled.PrintButton->click();
        const QStringList log = ui.Take();
        std::string failures;
        if (log.value(1) != "error|Ошибка|Ошибка сохранения\n" + Q(locked) + ": нет доступа")
            failures += log.join("\n").toStdString() + "\n";
        if (zk::test::ReadFileBytes(locked) != "locked") failures += "replaced\n";
        return failures;
    });
    EXPECT_EQ(failures, "");
}

TEST_F(AssemblyTest, PreviewPagesAndZoom) {
    TForm1& form = Sample();
    // Enough text for three pages.
    form.Tree().setCurrentItem(Item(form, "Введение"));
    for (int i = 0; i < 150; ++i) form.Editor().append(QString("line %1").arg(i));
    TFrmRtf* window = Assemble(form);
    ASSERT_NE(window, nullptr);
    TFrmRtf& assembled = *window;

    bool shown = false;
    ui.Modal = [&](QDialog& dialog) {
        auto& preview = static_cast<TfrmPreview&>(dialog);
        shown = true;
        EXPECT_EQ(ui.Take(), QStringList{"modal|Предпросмотр|"});
        preview.show();
        const int pages = preview.Preview().pageCount();
        ASSERT_GE(pages, 3);
        const QString last = QString::number(pages);
        EXPECT_EQ(preview.PageLabel().text(), "1 из " + last);
        const struct {
            QPushButton* button;
            QString label;
        } steps[] = {
            {preview.PreviousButton, "1 из " + last}, {preview.NextButton, "2 из " + last},
            {preview.NextButton, "3 из " + last},     {preview.LastButton, last + " из " + last},
            {preview.NextButton, last + " из " + last}, {preview.PreviousButton, QString::number(pages - 1) + " из " + last},
            {preview.FirstButton, "1 из " + last},
        };
        for (const auto& step : steps) {
            step.button->click();
            EXPECT_EQ(preview.PageLabel().text(), step.label) << step.button->text().toStdString();
        }

        const struct {
            QString text;
            QPrintPreviewWidget::ZoomMode mode;
            int percent; // 0: a fit mode, whatever percent it makes
            bool refused;
        } zooms[] = {
            {"75", QPrintPreviewWidget::CustomZoom, 75, false},
            {"150%", QPrintPreviewWidget::CustomZoom, 150, false},
            {" 75% ", QPrintPreviewWidget::CustomZoom, 75, false},
            {"По ширине", QPrintPreviewWidget::FitToWidth, 0, false},
            {"5", QPrintPreviewWidget::FitToWidth, 0, true},
            {"500", QPrintPreviewWidget::CustomZoom, 500, false},
            {"501%", QPrintPreviewWidget::CustomZoom, 500, true},
            {"много", QPrintPreviewWidget::CustomZoom, 500, true},
            {"Страница целиком", QPrintPreviewWidget::FitInView, 0, false},
            {"10%", QPrintPreviewWidget::CustomZoom, 10, false},
        };
        for (const auto& zoom : zooms) {
            SCOPED_TRACE(zoom.text.toStdString());
            preview.Zoom().setEditText(zoom.text);
            preview.ApplyZoom();
            EXPECT_EQ(preview.Preview().zoomMode(), zoom.mode);
            const int percent = qRound(preview.Preview().zoomFactor() * 100);
            if (zoom.percent) {
                EXPECT_EQ(percent, zoom.percent);
            }
            EXPECT_EQ(preview.Zoom().currentText(), QString::number(percent) + "%");
            EXPECT_EQ(ui.Take(), zoom.refused ? QStringList{"error|Размер|Пожалуйста введите цифру от 10 до 500"} : QStringList());
        }
        // Enter in the box applies it too.
        preview.Zoom().setEditText("50");
        QTest::keyClick(preview.Zoom().lineEdit(), Qt::Key_Return);
        EXPECT_EQ(qRound(preview.Preview().zoomFactor() * 100), 50);
        ui.Take();
        // Keys typed are the number taken, never completed into an item they begin ("50%", "150%");
        // a box completes only while it has the focus.
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        preview.Zoom().setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), &preview.Zoom()) << QApplication::focusWidget();
        const struct {
            const char* keys;
            int percent;
            bool refused;
        } typed[] = {{"15", 15, false}, {"5", 15, true}, {"20", 20, false}, {"1", 20, true}};
        for (const auto& keys : typed) {
            SCOPED_TRACE(keys.keys);
            preview.Zoom().clearEditText();
            QTest::keyClicks(preview.Zoom().lineEdit(), keys.keys);
            QTest::keyClick(preview.Zoom().lineEdit(), Qt::Key_Return);
            EXPECT_EQ(qRound(preview.Preview().zoomFactor() * 100), keys.percent);
            EXPECT_EQ(ui.Take(), keys.refused ? QStringList{"error|Размер|Пожалуйста введите цифру от 10 до 500"} : QStringList());
        }
    };
    assembled.PreviewButton->click();
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace zk::dokrano::test
