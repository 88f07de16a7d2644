#include "DkFixture.h"
#include "common/ui/TitledWindows.h"
#include "dokrano/app/DokranoApplication.h"
#include "dokrano/ui/DkUi.h"
#include "dokrano/DkFile.h"
#include "dokrano/app/NewSelectForm.h"
#include "dokrano/ui/DkSettings.h"
#include "dokrano/ui/TableSizeForm.h"
#include "tests/support/CutButtons.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

namespace zk::dokrano::test {
namespace {

namespace fs = std::filesystem;
using TAnswer = IDkUi::TAnswer;

class MainFormTest : public TDkTest {
protected:
    // A new document with one item, so that closing it asks.
    TForm1* Changed(const QString& name) {
        TForm1* form = main->CreateDocument(name);
        Add(*form, "A");
        ui.Take();
        return form;
    }
};

TEST_F(MainFormTest, UpdateCommandsByTheNumberOfWindows) {
    auto states = [&] {
        QString text;
        for (QAction* action : {main->PreviousAction, main->NextAction, main->CloseAction, main->CascadeAction, main->TileAction,
                                main->TileVerticalAction, main->SaveAction, main->SaveAsAction, main->CloseAllAction,
                                main->ActionsMenu->menuAction(), main->WindowMenu->menuAction(), main->ExportAction,
                                main->ExportButtonAction})
            text += action->isEnabled() ? '1' : '0';
        return text;
    };
    struct TCase {
        int windows;
        const char* states;
    };
    // The export button needs an active document window, the menu item any window.
    const TCase cases[] = {{0, "0000000000000"}, {1, "0011111110111"}, {2, "1111111111111"}};
    EXPECT_EQ(main->windowTitle(), "Dokrano");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.windows);
        while (main->Documents().size() < c.windows) main->CreateDocument("d");
        EXPECT_EQ(states(), c.states);
    }
    EXPECT_EQ(main->NewAction->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(main->SaveAsAction->shortcut(), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(main->ExitAction->shortcut(), QKeySequence("Ctrl+Q"));
    QStringList bars;
    for (QToolBar* bar : main->Bars) bars << bar->windowTitle();
    EXPECT_EQ(bars, (QStringList{"Меню файл", "Навигация", "Расположение окон", "Экспорт"}));
}

TEST_F(MainFormTest, ExitStopsAtTheFirstCancel) {
    Changed("one");
    Changed("two");
    Changed("three");
    ui.YesNoCancel = {TAnswer::No, TAnswer::Cancel};
    main->ExitAction->trigger();
    EXPECT_EQ(ui.Take(), (QStringList{"yesnocancel||Сохранить one ?", "yesnocancel||Сохранить two ?"}));
    EXPECT_TRUE(main->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(main->Documents().size(), 2);

    // "Закрыть все" asks every window, whatever one of them answers.
    ui.YesNoCancel = {TAnswer::Cancel, TAnswer::No};
    main->CloseAllAction->trigger();
    EXPECT_EQ(ui.Take().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->Documents().size(), 1);

    ui.YesNoCancel = {TAnswer::No};
    main->ExitAction->trigger();
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MainFormTest, NewDocumentsFromTheDialog) {
    struct TCase {
        const char* name;
        TNewKind kind;
        int topLevel; // items of the window opened, -1: no window
        const char* box;
    };
    const TCase cases[] = {
        {"prog", TNewKind::ProgramTemplate, 7, nullptr},
        {"site", TNewKind::SiteTemplate, 10, nullptr},
        {"empty", TNewKind::Empty, 0, nullptr},
        {"prog", TNewKind::SiteTemplate, -1, "information|Dokrano|Файл %1 уже есть; он не создан заново."},
        {"../x", TNewKind::ProgramTemplate, -1, "error|Ошибка|Название проекта должно быть именем файла, без папок: ../x"},
        {"a/b", TNewKind::Empty, -1, "error|Ошибка|Название проекта должно быть именем файла, без папок: a/b"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = main->Documents().size();
        const std::string existing = zk::test::ReadFileBytes(folder / "prog.dk");
        main->CreateNew(c.name, c.kind);
        if (c.box) EXPECT_EQ(ui.Take(), QStringList{QString(c.box).replace("%1", File("prog.dk"))});
        else EXPECT_TRUE(ui.Take().isEmpty());
        if (c.topLevel < 0) {
            EXPECT_EQ(main->Documents().size(), before);
            EXPECT_EQ(zk::test::ReadFileBytes(folder / "prog.dk"), existing);
            continue;
        }
        TForm1* form = main->ActiveDocument();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Tree().topLevelItemCount(), c.topLevel);
        if (c.kind == TNewKind::Empty) {
            EXPECT_EQ(form->windowTitle(), "empty");
            EXPECT_FALSE(fs::exists(folder / "empty.dk"));
            EXPECT_EQ(main->StatusGlyphIndex, 2);
            EXPECT_TRUE(main->Timer_status.isActive());
        } else {
            EXPECT_EQ(form->FilePath(), File(QString(c.name) + ".dk"));
            EXPECT_EQ(zk::test::ReadFileBytes(folder / (std::string(c.name) + ".dk")),
                      zk::test::ReadFileBytes(DataDirectory() / (c.kind == TNewKind::ProgramTemplate ? "data_dk.dk" : "data_site.dk")));
        }
    }
}

TEST_F(MainFormTest, FailedTemplateWriteIsReported) {
    zk::test::WriteFileBytes(folder / "plain", "not a folder");
    main = std::make_unique<TMainForm>(&ui, Q(DataDirectory()), Q(folder / "plain" / "docs"));
    main->CreateNew("prog", TNewKind::ProgramTemplate);
    const QStringList log = ui.Take();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("error|Ошибка|Не удалось создать " + Q(folder / "plain" / "docs" / "prog.dk") + ":\n"))
        << log[0].toStdString();
    EXPECT_TRUE(main->Documents().isEmpty());
}

TEST_F(MainFormTest, DamagedFileOpensNoWindow) {
    const fs::path file = folder / "bad.dk";
    zk::test::WriteFileBytes(file, std::string("\x02\x00\x00\x00\x05", 5));
    EXPECT_EQ(main->OpenDocument(Q(file)), nullptr);
    EXPECT_EQ(ui.Take(), QStringList{"error|Ошибка|Ошибка загрузки " + Q(file) +
                                     "\nповреждённый документ, байт 0: число пунктов 2 не умещается в файле"});
    EXPECT_TRUE(main->Documents().isEmpty());
    EXPECT_EQ(main->OpenDocument(Q(folder)), nullptr);
    EXPECT_EQ(ui.Take(), QStringList{"error|Ошибка|Ошибка загрузки " + Q(folder) + "\nэто не обычный файл"});
}

// Two windows on one file would each save over the other's edits.
TEST_F(MainFormTest, OpeningAnOpenDocumentActivatesItsWindow) {
    TDocumentTree tree;
    TDocumentItem item;
    item.Title = "A";
    tree.Insert({}, 0, item);
    SaveToFile(tree, folder / "doc.dk");
    fs::create_directory_symlink(folder, folder / "link");
    TForm1* form = main->OpenDocument(File("doc.dk"));
    ASSERT_NE(form, nullptr);
    form->NextAction->trigger();
    Type(&form->Editor(), "AAA");
    form->parentWidget()->showMinimized();
    TForm1* other = main->CreateDocument("other");
    ASSERT_EQ(main->ActiveDocument(), other);

    ui.OpenFiles.push_back(Q(folder / "link" / ".." / "link" / "doc.dk"));
    main->OpenAction->trigger();
    EXPECT_EQ(ui.Take(), QStringList{"open||"});
    EXPECT_EQ(main->Documents().size(), 2);
    EXPECT_EQ(main->ActiveDocument(), form);
    EXPECT_FALSE(form->parentWidget()->isMinimized());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(form->Editor().toPlainText(), "AAA");
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(PlainText(LoadFromFile(folder / "doc.dk").Items()[0].Body), "AAA");
}

// Saved onto the file of another window, either window would later save over the other: that
// is refused before any question about replacing the file. Any other file that exists is
// replaced only after a Yes; a No goes back to the dialog.
TEST_F(MainFormTest, SaveAsRefusesTheFileOfAnotherWindowBeforeAskingToReplaceIt) {
    TForm1* one = Changed("one");
    ui.SaveFiles.push_back(File("one.dk"));
    ASSERT_TRUE(one->Save());
    const std::string oneBytes = zk::test::ReadFileBytes(folder / "one.dk");
    TForm1* two = Changed("two");
    Add(*two, "B");
    ui.Take();
    fs::create_directory_symlink(folder, folder / "link");
    const QString through = Q(folder / "link" / "one.dk");

    ui.SaveFiles.push_back(through);
    main->SaveAsAction->trigger();
    EXPECT_EQ(ui.Take(), (QStringList{"save||" + File("two.dk"),
                                      "error|Ошибка|Файл " + through +
                                          " открыт в другом окне.\nЗакройте его там или выберите другое имя."}));
    EXPECT_TRUE(two->Modified());
    EXPECT_TRUE(two->FilePath().isEmpty());
    EXPECT_EQ(zk::test::ReadFileBytes(folder / "one.dk"), oneBytes);

    const auto replace = [](const QString& file) {
        return "yesno|Сохранение Технического Задания|" + file + " уже существует.\nЗаменить его?";
    };
    zk::test::WriteFileBytes(folder / "free.dk", "kept");
    ui.SaveFiles = {File("free.dk"), std::nullopt};
    ui.YesNo = {false};
    EXPECT_FALSE(two->SaveAs());
    EXPECT_EQ(ui.Take(), (QStringList{"save||" + File("two.dk"), replace(File("free.dk")), "save||" + File("free.dk")}));
    EXPECT_EQ(zk::test::ReadFileBytes(folder / "free.dk"), "kept");
    EXPECT_TRUE(two->Modified());

    ui.SaveFiles = {File("free.dk")};
    ui.YesNo = {true};
    EXPECT_TRUE(two->SaveAs());
    EXPECT_EQ(ui.Take(), (QStringList{"save||" + File("two.dk"), replace(File("free.dk"))}));
    EXPECT_EQ(LoadFromFile(folder / "free.dk").Items().size(), 2);
    EXPECT_EQ(two->FilePath(), File("free.dk"));

    // The window's own file is no other window's.
    ui.SaveFiles.push_back(File("one.dk"));
    ui.YesNo = {true};
    EXPECT_TRUE(one->SaveAs());
    EXPECT_EQ(ui.Take(), (QStringList{"save||" + File("one.dk"), replace(File("one.dk"))}));
}

// A link that leads nowhere holds its name as a file does: Save As onto it asks first, and no
// new document from a template is made over it.
TEST_F(MainFormTest, ALinkThatLeadsNowhereHoldsItsName) {
    fs::create_symlink("gone/nothing.dk", folder / "dangling.dk");
    fs::create_symlink("gone/prog.dk", folder / "prog.dk");
    TForm1* form = Changed("two");
    ui.SaveFiles = {File("dangling.dk"), std::nullopt};
    ui.YesNo = {false};
    EXPECT_FALSE(form->SaveAs());
    EXPECT_EQ(ui.Take(), (QStringList{"save||" + File("two.dk"),
                                      "yesno|Сохранение Технического Задания|" + File("dangling.dk") +
                                          " уже существует.\nЗаменить его?",
                                      "save||" + File("dangling.dk")}));
    main->CreateNew("prog", TNewKind::ProgramTemplate);
    EXPECT_EQ(ui.Take(), QStringList{"information|Dokrano|Файл " + File("prog.dk") + " уже есть; он не создан заново."});
    for (const char* name : {"dangling.dk", "prog.dk"}) EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

// An assembly runs the event loop for its progress bar; a file handed over meanwhile waits.
TEST_F(MainFormTest, HandOverDuringAnAssemblyWaitsForItsEnd) {
    SaveToFile(TDocumentTree(), folder / "a.dk");
    SaveToFile(TDocumentTree(), folder / "b.dk");
    ASSERT_NE(main->OpenDocument(File("a.dk")), nullptr);
    qsizetype during = 0;
    main->Assembler = [&](const TDocumentTree&, const QString&, QTextDocument&, IAssemblyProgress*) {
        main->QueueOpen(File("b.dk"));
        during = main->Documents().size();
        return QStringList();
    };
    main->ExportAction->trigger();
    EXPECT_EQ(during, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->Documents().size(), 2);
    EXPECT_EQ(main->ActiveDocument()->FilePath(), File("b.dk"));
}

// A file opened under a question would change the windows its answer is about.
TEST_F(MainFormTest, HandOverDuringAQuestionWaitsForTheAnswer) {
    SaveToFile(TDocumentTree(), folder / "b.dk");
    QDialog question(main.get());
    question.setModal(true);
    question.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &question);
    main->QueueOpen(File("b.dk"));
    QTest::qWait(300);
    EXPECT_TRUE(main->Documents().isEmpty());
    question.accept();
    QTRY_COMPARE(main->Documents().size(), 1);
    EXPECT_EQ(main->ActiveDocument()->FilePath(), File("b.dk"));
}

TEST_F(MainFormTest, NewDocumentDialogEnablesByTheName) {
    Tfrm_newselect& dialog = main->NewSelect();
    EXPECT_EQ(dialog.windowTitle(), "Создание Технического Задания");
    dialog.Reset();
    EXPECT_TRUE(dialog.EmptyChoice->isChecked());
    EXPECT_FALSE(dialog.CreateButton->isEnabled());
    dialog.LabeledEdit1->setText("   ");
    EXPECT_FALSE(dialog.SiteChoice->isEnabled());
    dialog.LabeledEdit1->setText(" ТЗ ");
    EXPECT_TRUE(dialog.CreateButton->isEnabled());
    EXPECT_TRUE(dialog.SiteChoice->isEnabled());
    dialog.SiteChoice->setChecked(true);
    EXPECT_EQ(dialog.Name(), "ТЗ");
    // Room for the whole caption in a title bar.
    QFont bold = dialog.font();
    bold.setBold(true);
    EXPECT_GT(dialog.minimumWidth(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 100);
    EXPECT_EQ(dialog.Kind(), TNewKind::SiteTemplate);
}

// Every opening puts the caret in the name, also after a document made with a click on
// "Создать" (the button, then disabled, gave its focus to "Отмена").
TEST_F(MainFormTest, NewDocumentDialogOpensOnTheName) {
    Tfrm_newselect& dialog = main->NewSelect();
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        QWidget* focused = nullptr;
        QTimer::singleShot(0, [&] {
            QApplication::sendPostedEvents();
            focused = dialog.focusWidget();
            dialog.LabeledEdit1->setText(QString::fromUtf8(name));
            QTest::mouseClick(dialog.CreateButton, Qt::LeftButton);
        });
        main->NewDocumentDialog();
        EXPECT_EQ(focused, dialog.LabeledEdit1);
        ASSERT_NE(main->ActiveDocument(), nullptr);
        EXPECT_EQ(main->ActiveDocument()->windowTitle(), QString::fromUtf8(name));
    }
}

TEST_F(MainFormTest, TableSizeTakesDigitsOnly) {
    TForm5& dialog = main->TableSize();
    EXPECT_EQ(dialog.windowTitle(), "Вставка таблицы");
    QSpinBox& rows = dialog.Rows();
    EXPECT_EQ(rows.minimum(), 1);
    EXPECT_EQ(rows.maximum(), 10000);
    auto* edit = rows.findChild<QLineEdit*>();
    edit->selectAll();
    Type(edit, "1x2-3.");
    EXPECT_EQ(edit->text(), "123");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "12");
    auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Ок");
    QTimer::singleShot(0, buttons[0], &QPushButton::click);
    EXPECT_EQ(dialog.exec(), 1);
    QTimer::singleShot(0, buttons[1], &QPushButton::click);
    EXPECT_EQ(dialog.exec(), 0);
}

TEST_F(MainFormTest, StatusBarAndGlyphBlink) {
    EXPECT_EQ(main->epStatusPanel1->width(), 29);
    EXPECT_EQ(main->AStatusPanel2->width(), 200);
    EXPECT_TRUE(main->AStatusProgressPanel2->isHidden());
    EXPECT_EQ(main->AStatusBar1->height(), 27);
    EXPECT_EQ(main->AStatusBar1->geometry().bottom(), main->centralWidget()->height() - 1);
    main->BlinkStatusGlyph(1);
    EXPECT_EQ(main->StatusGlyphIndex, 0);
    EXPECT_EQ(main->Timer_status.interval(), 1000);
    EXPECT_TRUE(main->Timer_status.isActive());
    EXPECT_FALSE(main->epStatusPanel1->Glyph().isNull());
    TForm1* form = Changed("doc");
    form->Tree().setCurrentItem(nullptr);
    EXPECT_EQ(main->AStatusPanel3->Text(), "Главное меню");
}

TEST_F(MainFormTest, ToolBarLayoutsAreKeptInTheSettings) {
    main->Bars[1]->hide();
    TForm1* form = main->CreateDocument("doc");
    form->PositionBar->hide();
    EXPECT_TRUE(main->ShowMainBarAction->isVisible() == false);
    main.reset();
    EXPECT_FALSE(ReadBarLayout("FormPositionBar").isEmpty());
    EXPECT_FALSE(ReadBarLayout("PositionBar").isEmpty());
    main = std::make_unique<TMainForm>(&ui, Q(DataDirectory()), Q(folder));
    main->show();
    EXPECT_TRUE(main->Bars[1]->isHidden());
    EXPECT_FALSE(main->Bars[0]->isHidden());
    TForm1* again = main->CreateDocument("doc");
    EXPECT_TRUE(again->PositionBar->isHidden());

    // With every panel hidden the menus offer them back.
    for (QToolBar* bar : again->findChildren<QToolBar*>()) bar->hide();
    EXPECT_TRUE(main->ShowDocumentBarAction->isVisible());
    main->ShowDocumentBarAction->trigger();
    EXPECT_FALSE(again->PanelsHidden());
    for (QToolBar* bar : main->Bars) bar->hide();
    EXPECT_TRUE(main->ShowMainBarAction->isVisible());
    main->ShowMainBarAction->trigger();
    EXPECT_FALSE(main->Bars[3]->isHidden());
    EXPECT_FALSE(main->ShowMainBarAction->isVisible());
}

TEST_F(MainFormTest, HelpShowsItsPagesAndWritesNothing) {
    const auto before = fs::last_write_time(DataDirectory());
    // F1 also in a document window.
    TForm1* form = main->CreateDocument("doc");
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QTest::keyClick(&form->Tree(), Qt::Key_F1);
    ASSERT_NE(main->Help(), nullptr);
    EXPECT_TRUE(main->Help()->isVisible());
    for (const char* text : {"Содержание", "Экспорт ДК» (Ctrl+E)", "Предварительный просмотр", "Печать", "PDF"})
        EXPECT_TRUE(main->Help()->toPlainText().contains(text)) << text;
    main->AboutAction->trigger();
    EXPECT_TRUE(main->Help()->source().toLocalFile().endsWith("help/dokrano/about.html"));
    EXPECT_TRUE(main->Help()->toPlainText().contains("Мастер технических заданий"));
    EXPECT_EQ(fs::last_write_time(DataDirectory()), before);
}

TEST_F(MainFormTest, NavigatesWindowsAndSavesTheActiveOne) {
    TForm1* one = Changed("one");
    TForm1* two = Changed("two");
    EXPECT_EQ(main->ActiveDocument(), two);
    EXPECT_TRUE(main->SaveButtonAction->isEnabled());
    main->NextAction->trigger();
    EXPECT_EQ(main->ActiveDocument(), one);
    ui.SaveFiles.push_back(File("one.dk"));
    main->SaveButtonAction->trigger();
    EXPECT_EQ(main->StatusGlyphIndex, 0);
    EXPECT_FALSE(one->Modified());
    EXPECT_FALSE(main->SaveButtonAction->isEnabled());
    EXPECT_EQ(ui.Take(), QStringList{"save||" + File("one.dk")});
    main->PreviousAction->trigger();
    EXPECT_EQ(main->ActiveDocument(), two);
    EXPECT_TRUE(main->SaveButtonAction->isEnabled());
    main->TileVerticalAction->trigger();
    EXPECT_EQ(one->parentWidget()->height(), two->parentWidget()->height());
    EXPECT_NE(one->parentWidget()->x(), two->parentWidget()->x());
    ui.YesNoCancel.push_back(TAnswer::No);
    main->CloseAction->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->Documents(), QList<TForm1*>{one});
}

// Every box and dialog, Qt's own included, is as wide as a window manager's title bar needs to
// show its title whole: "Поиск закончен" was cut to "Пои…нчен"; and every button shows its
// whole text beside its icon: the close question's "Отмена" was cut under a short title.
TEST(TitledBoxesTest, EveryBoxIsAsWideAsItsTitle) {
    const TDokranoApplication application;
    QWidget parent;
    TQtDkUi ui(&parent);
    const std::pair<QString, std::function<void()>> boxes[] = {
        {"Поиск закончен", [&] { ui.ShowExclamation("Поиск закончен", "Нет совпадений"); }},
        {"Поиск завершён", [&] { ui.ShowInformation("Поиск завершён", "Нет совпадений"); }},
        {"Вставка таблицы", [&] { ui.AskTableSize(); }},
        {"Разделить горизонтально", [&] { ui.InputValue("Разделить горизонтально", "Строк:", "2"); }},
        {"Dokrano", [&] { ui.Question("Dokrano", "Сохранить doc1 ?"); }},
    };
    for (const auto& [title, show] : boxes) {
        SCOPED_TRACE(title.toStdString());
        int width = 0, need = 0;
        QString shown;
        QStringList cut;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            QApplication::sendPostedEvents();
            width = box->width();
            need = TitledWidth(*box);
            shown = box->windowTitle();
            cut = zk::test::CutButtons(*box);
            box->reject();
        });
        show();
        EXPECT_EQ(shown, title);
        EXPECT_GE(width, need);
        EXPECT_EQ(cut, QStringList());
    }
}

} // namespace
} // namespace zk::dokrano::test
