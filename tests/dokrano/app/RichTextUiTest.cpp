#include "RichTextFixture.h"
#include "common/DataDir.h"
#include "dokrano/ui/AssembledForm.h"
#include "dokrano/ui/EditCommands.h"
#include "dokrano/ui/FindDialog.h"
#include "dokrano/ui/FontChoice.h"
#include "dokrano/ui/TemplateSource.h"
#include "tests/dokrano/ui/ShownLines.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>

#include <functional>
#include <tuple>

#include <sys/stat.h>

namespace zk::dokrano::test {
namespace {

using TAnswer = IDkUi::TAnswer;
using TRun = std::function<void(TRichTextCommands&, TScriptUi&)>;

// A command run on the body, then what the written RTF and the text show.
struct TCommandCase {
    const char* Name;
    TRun Run;
    std::vector<std::string> RtfHas;
    std::vector<std::string> RtfLacks;
    QString Text; // the plain text after; "alpha beta\ngamma" when empty
};

class RichTextTest : public TRichTextTest {};

TEST_F(RichTextTest, CommandsChangeTheBodyAsTheButtonsSay) {
    auto repeat = [](int times, const TRun& run) {
        return [=](TRichTextCommands& c, TScriptUi& u) {
            for (int i = 0; i < times; ++i) run(c, u);
        };
    };
    const TRun indent = [](TRichTextCommands& c, TScriptUi&) { c.Indent(IndentStep); };
    const std::vector<TCommandCase> cases = {
        {"eleven indents stop at 200 pixels", repeat(11, indent), {"\\li3000"}, {"\\li3300"}, {}},
        {"indent left stops at 0", [](TRichTextCommands& c, TScriptUi&) { c.Indent(-IndentStep); }, {}, {"\\li"}, {}},
        {"centre", [](TRichTextCommands& c, TScriptUi&) { c.AlignActions[1]->trigger(); }, {"\\qc"}, {}, {}},
        {"justify", [](TRichTextCommands& c, TScriptUi&) { c.AlignActions[3]->trigger(); }, {"\\qj"}, {}, {}},
        {"a size that is no number is 10",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 5);
             c.SizeChosen("abc");
         },
         {"\\fs20 alpha"}, {}, {}},
        {"size 14 from the box",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 5);
             c.cmbFontSize->setEditText("14");
             c.SizeChosen(c.cmbFontSize->currentText());
         },
         {"\\fs28 alpha"}, {}, {}},
        {"a size typed is that size, not an item it begins (48)",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 5);
             // A box completes only while it has the focus.
             c.cmbFontSize->window()->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(c.cmbFontSize->window()));
             c.cmbFontSize->setFocus();
             QApplication::processEvents();
             ASSERT_EQ(QApplication::focusWidget(), c.cmbFontSize);
             c.cmbFontSize->clearEditText();
             QTest::keyClicks(c.cmbFontSize->lineEdit(), "4");
             QTest::keyClick(c.cmbFontSize->lineEdit(), Qt::Key_Return);
         },
         {"\\fs8 alpha"}, {"\\fs96"}, {}},
        {"bold, italic and underline",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 5);
             c.BoldAction->trigger();
             c.ItalicAction->trigger();
             c.UnderlineAction->trigger();
         },
         {"\\b\\i\\ul alpha"}, {}, {}},
        {"text colour",
         [this](TRichTextCommands& c, TScriptUi& u) {
             Select(0, 5);
             u.Colours.push_back(QColor(255, 0, 0));
             c.TextColour();
         },
         {"\\red255\\green0\\blue0 ;", "\\cf1 alpha"}, {}, {}},
        {"a coloured background, then transparent again",
         [this](TRichTextCommands& c, TScriptUi& u) {
             Select(0, 10);
             u.Questions = {TAnswer::No, TAnswer::Yes};
             u.Colours.push_back(QColor(255, 255, 0));
             c.TextBackground();
             EXPECT_TRUE(RtfHas("\\highlight1 alpha beta"));
             c.TextBackground();
         },
         {}, {"\\highlight"}, {}},
        {"paragraph background",
         [](TRichTextCommands& c, TScriptUi& u) {
             u.Questions.push_back(TAnswer::No);
             u.Colours.push_back(QColor(0, 255, 0));
             c.ParagraphBackground();
         },
         {"\\cbpat1"}, {}, {}},
        {"font of the font box",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 5);
             c.FontChosen("Arial");
         },
         {"Arial;"}, {}, {}},
        {"page break, written before the paragraph it opens",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(5, 5);
             c.InsertPageBreak();
         },
         {"{alpha}\\par\\pard\\pagebb{ beta}"}, {}, "alpha\n beta\ngamma"},
        {"a page break removed",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(5, 5);
             c.InsertPageBreak();
             c.RemovePageBreak();
         },
         {}, {"\\page"}, "alpha\n beta\ngamma"},
        {"a line", [](TRichTextCommands& c, TScriptUi&) { c.InsertLine(); }, {"\\brdrb"}, {}, "\nalpha beta\ngamma"},
        {"list applied to both paragraphs",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 12);
             c.ApplyList();
         },
         {"\\pard\\ls1\\ilvl0{\\listtext\\'95\\tab}", "\\par\\pard\\ls1\\ilvl0"}, {}, {}},
        {"list removed",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 12);
             c.ApplyList();
             c.RemoveLists();
         },
         {}, {"\\ls1"}, {}},
        {"table of 3 rows and 2 columns",
         [](TRichTextCommands& c, TScriptUi& u) {
             u.TableSizes.push_back(std::pair(3, 2));
             c.InsertTable();
         },
         {"\\cellx4500", "\\cellx9000"}, {"\\cellx3000"}, "\n\n\n\n\n\n\nalpha beta\ngamma"},
        {"framed paragraph style",
         [](TRichTextCommands& c, TScriptUi&) { c.ParagraphStyleChosen(5); },
         {"\\s6 Framed;", "\\s6\\qc", "\\box"}, {}, {}},
        {"heading text style",
         [this](TRichTextCommands& c, TScriptUi&) {
             Select(0, 5);
             c.TextStyleChosen(1);
         },
         {"\\cs2 Heading;", "\\cs2"}, {}, {}},
        {"clear item", [](TRichTextCommands& c, TScriptUi&) { c.ClearItem(); }, {}, {"alpha"}, "\n"},
    };
    for (const TCommandCase& test : cases) {
        SCOPED_TRACE(test.Name);
        editor->clear();
        editor->setCurrentCharFormat(QTextCharFormat());
        editor->setPlainText("alpha beta\ngamma");
        editor->moveCursor(QTextCursor::Start);
        test.Run(*commands, ui);
        const std::string rtf = Rtf();
        for (const std::string& word : test.RtfHas) EXPECT_NE(rtf.find(word), std::string::npos) << word << "\n" << rtf;
        for (const std::string& word : test.RtfLacks) EXPECT_EQ(rtf.find(word), std::string::npos) << word << "\n" << rtf;
        const QString text = test.Text.isEmpty() ? QString("alpha beta\ngamma") : test.Text;
        EXPECT_EQ(editor->toPlainText().replace(QChar::ParagraphSeparator, '\n').replace(QChar(0xFFFC), ""),
                  text == "\n" ? QString() : text);
        EXPECT_TRUE(ui.Questions.empty() && ui.Colours.empty() && ui.TableSizes.empty());
        ui.Take();
    }
}

// OK in the font dialog without a change gives the text's own font back: no edit is made.
TEST_F(RichTextTest, TheFontDialogLeftAsItOpenedChangesNothing) {
    editor->setPlainText("alpha beta");
    Select(0, 5);
    const std::string before = Rtf();
    ui.Fonts.push_back(editor->currentCharFormat().font());
    commands->ChooseFont();
    EXPECT_TRUE(ui.Fonts.empty());
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_EQ(Rtf(), before);
}

// Over a selection of several fonts, what was changed in the font dialog is the only change:
// each part keeps its own family, style and size.
TEST_F(RichTextTest, TheFontDialogOverSeveralFontsChangesOnlyWhatWasChanged) {
    editor->setPlainText("alpha beta");
    auto format = [&](int from, int to, const QString& family, bool bold, bool italic, int size) {
        Select(from, to);
        QTextCharFormat part;
        part.setFontFamilies({family});
        part.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        part.setFontItalic(italic);
        part.setFontPointSize(size);
        editor->textCursor().mergeCharFormat(part);
    };
    format(0, 5, "DejaVu Sans", true, false, 12);
    format(6, 10, "DejaVu Serif", false, true, 18);
    Select(0, 10);
    // As the dialog opened on the selection's font gives it back after one change.
    const QFont current = editor->currentCharFormat().font();
    struct TCase {
        const char* Name;
        std::function<void(QFont&)> Change;
        std::function<void(QTextCharFormat&)> Expect;
    };
    const TCase cases[] = {
        {"underline", [](QFont& f) { f.setUnderline(true); }, [](QTextCharFormat& f) { f.setFontUnderline(true); }},
        {"size", [](QFont& f) { f.setPointSize(30); }, [](QTextCharFormat& f) { f.setFontPointSize(30); }},
        {"family", [](QFont& f) { f.setFamily("DejaVu Sans Mono"); },
         [](QTextCharFormat& f) { f.setFontFamilies({"DejaVu Sans Mono"}); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Select(0, 10);
        QFont changed = current;
        c.Change(changed);
        ui.Fonts.push_back(ChosenFont(current, current, changed));
        commands->ChooseFont();
        for (const auto& [at, family, bold, italic, size] :
             {std::tuple{2, "DejaVu Sans", true, false, 12}, std::tuple{8, "DejaVu Serif", false, true, 18}}) {
            QTextCharFormat expected;
            expected.setFontFamilies({QString::fromLatin1(family)});
            expected.setFontWeight(bold ? QFont::Bold : QFont::Normal);
            expected.setFontItalic(italic);
            expected.setFontPointSize(size);
            c.Expect(expected);
            QTextCursor cursor(editor->document());
            cursor.setPosition(at + 1);
            const QTextCharFormat got = cursor.charFormat();
            EXPECT_EQ(got.fontFamilies().toStringList().join(',').toStdString(),
                      expected.fontFamilies().toStringList().join(',').toStdString()) << at;
            EXPECT_EQ(got.fontWeight(), expected.fontWeight()) << at;
            EXPECT_EQ(got.fontItalic(), expected.fontItalic()) << at;
            EXPECT_EQ(got.fontPointSize(), expected.fontPointSize()) << at;
            EXPECT_EQ(got.fontUnderline(), expected.fontUnderline()) << at;
        }
        editor->undo();
    }
}

// A size typed into the box over a selection of two sizes reaches every part of it, also when
// the caret's part has that size already; typed again, it adds no step.
TEST_F(RichTextTest, TheSizeBoxSizesEveryPartOfTheSelection) {
    editor->setPlainText("alpha beta");
    for (const auto& [from, to, size] : {std::tuple{0, 5, 20}, std::tuple{5, 10, 16}}) {
        Select(from, to);
        QTextCharFormat part;
        part.setFontPointSize(size);
        editor->textCursor().mergeCharFormat(part);
    }
    editor->document()->clearUndoRedoStacks();
    editor->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->window()));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(editor->textCursor().selectedText(), "alpha beta");
    const auto typeSize = [&](const QString& size) {
        commands->cmbFontSize->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), commands->cmbFontSize);
        commands->cmbFontSize->clearEditText();
        QTest::keyClicks(commands->cmbFontSize->lineEdit(), size);
        QTest::keyClick(commands->cmbFontSize->lineEdit(), Qt::Key_Return);
    };
    typeSize("16");
    for (int at = 1; at <= 10; ++at) {
        QTextCursor cursor(editor->document());
        cursor.setPosition(at);
        EXPECT_EQ(cursor.charFormat().fontPointSize(), 16) << at;
    }
    const int steps = editor->document()->availableUndoSteps();
    EXPECT_GE(steps, 1);
    typeSize("16");
    editor->setFocus();
    EXPECT_EQ(editor->document()->availableUndoSteps(), steps);

    // A paragraph's own size is a part too, first, last, in a table's cell or a list: the height
    // of an empty line and of what is typed into it, the size of a list's mark.
    const auto sizeAll = [&](const std::function<void(QTextCursor&)>& make) {
        editor->clear();
        QTextCursor cursor(editor->document());
        make(cursor);
        cursor.select(QTextCursor::Document);
        QTextCharFormat big;
        big.setFontPointSize(20);
        cursor.mergeCharFormat(big);
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            QTextCursor(block).setBlockCharFormat(big);
        editor->document()->clearUndoRedoStacks();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeSize("16");
    };
    const struct {
        const char* name;
        std::function<void(QTextCursor&)> make;
    } documents[] = {
        {"between", [](QTextCursor& c) { c.insertText("alpha\n\nbeta"); }},
        {"first", [](QTextCursor& c) { c.insertText("\nalpha"); }},
        {"last", [](QTextCursor& c) { c.insertText("alpha\n"); }},
        {"in a cell", [](QTextCursor& c) {
             c.insertText("alpha");
             c.insertTable(2, 2);
         }},
        {"a list", [](QTextCursor& c) {
             c.insertList(QTextListFormat::ListDecimal);
             c.insertText("one\ntwo");
         }},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        sizeAll(d.make);
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            EXPECT_EQ(block.charFormat().fontPointSize(), 16) << block.blockNumber();
        const int sized = editor->document()->availableUndoSteps();
        editor->setFocus();
        typeSize("16");
        EXPECT_EQ(editor->document()->availableUndoSteps(), sized) << "typed again";
    }

    // Of a table's cells, the size reaches the selected ones alone; typed again, it adds no step.
    sizeAll([](QTextCursor& c) {
        QTextTable* table = c.insertTable(2, 2);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) table->cellAt(row, column).firstCursorPosition().insertText("x");
    });
    QTextTable* table = QTextCursor(editor->document()->findBlockByNumber(1)).currentTable();
    ASSERT_NE(table, nullptr);
    QTextCursor column = table->cellAt(0, 0).firstCursorPosition();
    column.setPosition(table->cellAt(1, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    ASSERT_TRUE(column.hasComplexSelection());
    editor->setTextCursor(column);
    typeSize("12");
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(table->cellAt(row, 0).firstCursorPosition().block().charFormat().fontPointSize(), 12) << row;
        EXPECT_EQ(table->cellAt(row, 1).firstCursorPosition().block().charFormat().fontPointSize(), 16) << row;
        EXPECT_EQ(table->cellAt(row, 1).lastCursorPosition().charFormat().fontPointSize(), 16) << row;
        EXPECT_EQ(table->cellAt(row, 0).lastCursorPosition().charFormat().fontPointSize(), 12) << row;
    }
    const int sized = editor->document()->availableUndoSteps();
    editor->setTextCursor(column);
    typeSize("12");
    EXPECT_EQ(editor->document()->availableUndoSteps(), sized) << "typed again";
}

TEST_F(RichTextTest, BoldOverTwoFormatsAddsAtMostTwoAndFindsThemAgain) {
    Select(6, 10);
    commands->ItalicAction->trigger();
    Select(0, 10);
    const qsizetype before = editor->document()->allFormats().size();
    commands->Bold(true);
    const qsizetype bold = editor->document()->allFormats().size();
    EXPECT_LE(bold - before, 2);
    Select(0, 10);
    commands->Bold(true);
    EXPECT_EQ(editor->document()->allFormats().size(), bold);
    EXPECT_TRUE(RtfHas("\\b alpha "));
    EXPECT_TRUE(RtfHas("\\b\\i beta"));
}

TEST_F(RichTextTest, CaretShowsItsFormatInTheBoxesWithoutApplyingIt) {
    Select(0, 5);
    commands->TextStyleChosen(1);
    Select(11, 11);
    commands->ParagraphStyleChosen(2);
    const int steps = editor->document()->availableUndoSteps();
    Select(2, 2);
    EXPECT_EQ(commands->cmbText->currentText(), "Heading");
    EXPECT_TRUE(commands->BoldAction->isChecked());
    QFontComboBox probe;
    probe.setCurrentFont(QFont("Arial"));
    EXPECT_EQ(commands->cmbFont->currentText(), probe.currentText());
    EXPECT_EQ(commands->cmbFontSize->currentText(), "10");
    EXPECT_EQ(commands->cmbPara->currentText(), "Left");
    EXPECT_TRUE(commands->AlignActions[0]->isChecked());
    Select(13, 13);
    EXPECT_EQ(commands->cmbPara->currentText(), "Centered");
    EXPECT_TRUE(commands->AlignActions[1]->isChecked());
    EXPECT_FALSE(commands->BoldAction->isChecked());
    EXPECT_EQ(commands->cmbText->currentText(), "Normal text");
    EXPECT_EQ(editor->document()->availableUndoSteps(), steps);
}

// Bodies built from HTML, the shipped templates' among them, show the style of the paragraph
// at the caret in the paragraph box, as other bodies do: the spacing HTML gives paragraphs
// names no other style.
TEST_F(RichTextTest, TheParagraphBoxShowsTheStyleOfBodiesBuiltFromHtml) {
    const auto expectShown = [&](TForm1& form, const std::function<QString(const QTextBlock&)>& expected) {
        int paragraphs = 0;
        for (TDkItem* item : form.AllItems()) {
            Click(form, item);
            QTextEdit& body = form.Editor();
            for (QTextBlock block = body.document()->begin(); block.isValid(); block = block.next()) {
                if (block.text().trimmed().isEmpty()) continue;
                body.setTextCursor(QTextCursor(block));
                ++paragraphs;
                EXPECT_EQ(form.RichText->cmbPara->currentText(), expected(block))
                    << item->text(0).toStdString() << ": " << block.text().left(40).toStdString();
            }
        }
        return paragraphs;
    };
    SaveToFile(BuildTemplate("= 1 A\n<p>left</p><p align=\"center\">centre</p><p align=\"right\">right</p>"
                             "<ul><li>item</li></ul><table><tr><td>cell</td></tr></table>\n"),
               folder / "built.dk");
    TForm1* built = main->OpenDocument(File("built.dk"));
    ASSERT_NE(built, nullptr);
    const std::map<QString, QString> styles = {{"left", "Left"}, {"centre", "Centered"}, {"right", "Right"},
                                               {"item", "Left"}, {"cell", "Left"}};
    EXPECT_EQ(expectShown(*built, [&](const QTextBlock& block) { return styles.at(block.text()); }), 5);

    TForm1* shipped = main->OpenDocument(Q(DataDirectory() / "data_dk.dk"));
    ASSERT_NE(shipped, nullptr);
    EXPECT_GT(expectShown(*shipped, [](const QTextBlock&) { return QString("Left"); }), 50);
}

// Text that names no font is the editor's "Normal text", in the editor, its boxes and its RTF;
// text changed from it names no style in the box.
TEST_F(RichTextTest, UnstyledTextIsNormalText) {
    const QFont shown = QTextCursor(editor->document()).charFormat().font().resolve(editor->document()->defaultFont());
    EXPECT_EQ(shown.family(), "Times New Roman");
    EXPECT_EQ(shown.pointSizeF(), 12);
    Select(13, 13);
    EXPECT_EQ(commands->cmbText->currentText(), "Normal text");
    EXPECT_EQ(commands->cmbFontSize->currentText(), "12");
    QFontComboBox probe;
    probe.setCurrentFont(QFont("Times New Roman"));
    EXPECT_EQ(commands->cmbFont->currentText(), probe.currentText());
    EXPECT_TRUE(RtfHas("{\\f0\\fcharset204 Times New Roman;}")) << Rtf();
    Select(0, 5);
    commands->Bold(true);
    Select(2, 2);
    EXPECT_EQ(commands->cmbText->currentIndex(), -1);
    // A new item's body is typed in it too.
    Add(*form, "Второй");
    form->Tree().setCurrentItem(form->AllItems().last());
    Type(editor, "x");
    EXPECT_EQ(commands->cmbText->currentText(), "Normal text");
}

TEST_F(RichTextTest, NamedStylesKeepThroughRtf) {
    Select(0, 5);
    commands->TextStyleChosen(3);
    Select(11, 11);
    commands->ParagraphStyleChosen(5);
    QTextDocument back;
    ReadRtfDocument(Rtf(), back);
    EXPECT_EQ(WriteRtfDocument(back), Rtf());
    QTextCursor cursor(&back);
    cursor.setPosition(2);
    EXPECT_EQ(TextStyleOf(cursor.charFormat()), 3);
    cursor.setPosition(13);
    EXPECT_EQ(ParagraphStyleOf(cursor.blockFormat()), 5);
    EXPECT_TRUE(cursor.blockFormat().boolProperty(BoxedParagraphProperty));
}

TEST_F(RichTextTest, UndoAndRedoNameTheirSteps) {
    EXPECT_EQ(commands->UndoAction->text(), "Назад ");
    EXPECT_FALSE(commands->UndoAction->isEnabled());
    editor->moveCursor(QTextCursor::End);
    Type(editor, "xy");
    EXPECT_EQ(commands->UndoAction->text(), "Назад Ввод");
    Select(0, 5);
    commands->Bold(true);
    EXPECT_EQ(commands->UndoAction->text(), "Назад Формат текста");
    commands->UndoAction->trigger();
    EXPECT_EQ(commands->UndoAction->text(), "Назад Ввод");
    EXPECT_EQ(commands->RedoAction->text(), "Вперёд Формат текста");
    EXPECT_TRUE(commands->RedoAction->isEnabled());
    commands->RedoAction->trigger();
    EXPECT_FALSE(commands->RedoAction->isEnabled());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(commands->UndoAction->text(), "Назад Удаление");
    ui.TableSizes.push_back(std::pair(1, 1));
    commands->InsertTable();
    EXPECT_EQ(commands->UndoAction->text(), "Назад Вставка таблицы");
}

// An indented line, Enter and a table: the empty paragraph before the table keeps its indent
// and spacing when the body is read back, edited elsewhere, and the edit undone.
TEST_F(RichTextTest, AnEditElsewhereKeepsTheFormatOfTheParagraphBeforeATable) {
    editor->moveCursor(QTextCursor::End);
    QTextBlockFormat spaced;
    spaced.setLeftMargin(60);
    spaced.setTopMargin(12);
    spaced.setBottomMargin(12);
    editor->textCursor().setBlockFormat(spaced);
    QTest::keyClick(editor, Qt::Key_Return);
    ui.TableSizes.push_back(std::pair(1, 1));
    commands->InsertTable();
    const std::string empty = "\\par\\pard\\li900\\sb180\\sa180\\par\\trowd";
    const std::string written = Rtf();
    ASSERT_NE(written.find(empty), std::string::npos) << written;
    form->RefreshItem();
    EXPECT_EQ(form->EditingItem()->Record.Body, written);
    editor->moveCursor(QTextCursor::Start);
    Type(editor, "x");
    const std::string typed = form->Document().Items()[0].Body;
    EXPECT_NE(typed.find(empty), std::string::npos) << typed;
    commands->UndoAction->trigger();
    EXPECT_EQ(form->Document().Items()[0].Body, written);
}

// Each undo names the step that redo would do again, and each redo the next one to undo.
TEST_F(RichTextTest, RedoNamesTheStepItWouldRedo) {
    editor->moveCursor(QTextCursor::End);
    Type(editor, "xy");
    commands->UndoAction->trigger();
    EXPECT_EQ(commands->RedoAction->text(), "Вперёд Ввод") << "the only step to redo";
    commands->RedoAction->trigger();
    QTest::keyClick(editor, Qt::Key_Backspace);
    ui.TableSizes.push_back(std::pair(1, 1));
    commands->InsertTable();
    const QStringList steps = {"Ввод", "Удаление", "Вставка таблицы"};
    for (qsizetype undone = 1; undone <= steps.size(); ++undone) {
        commands->UndoAction->trigger();
        const qsizetype next = steps.size() - undone;
        EXPECT_EQ(commands->UndoAction->text(), "Назад " + (next > 0 ? steps[next - 1] : QString())) << undone;
        EXPECT_EQ(commands->RedoAction->text(), "Вперёд " + steps[next]) << undone;
        EXPECT_TRUE(commands->RedoAction->isEnabled());
    }
    for (qsizetype redone = 1; redone <= steps.size(); ++redone) {
        commands->RedoAction->trigger();
        EXPECT_EQ(commands->UndoAction->text(), "Назад " + steps[redone - 1]) << redone;
        EXPECT_EQ(commands->RedoAction->text(), "Вперёд " + (redone < steps.size() ? steps[redone] : QString())) << redone;
    }
    EXPECT_FALSE(commands->RedoAction->isEnabled());
}

// A step undone and replaced by a new one of several parts is gone: redo names the new one.
TEST_F(RichTextTest, ANewStepDropsTheNameOfTheStepItReplaces) {
    const struct {
        const char* Name;
        std::function<void()> Undone;
        std::function<void()> Replacing;
        QString Redo;
    } cases[] = {
        {"deletion replaced by a table",
         [this] {
             Type(editor, "abc");
             QTest::keyClick(editor, Qt::Key_Backspace);
             QTest::keyClick(editor, Qt::Key_Backspace);
         },
         [this] {
             ui.TableSizes.push_back(std::pair(1, 1));
             commands->InsertTable();
         },
         "Вперёд Вставка таблицы"},
        {"typing replaced by three pasted lines", [this] { Type(editor, "abc"); },
         [this] {
             QMimeData lines;
             lines.setText("one\ntwo\nthree");
             commands->PasteAs(TRichTextCommands::TPasteFormat::Text, lines);
         },
         "Вперёд Вставка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        editor->moveCursor(QTextCursor::End);
        c.Undone();
        commands->UndoAction->trigger();
        c.Replacing();
        commands->UndoAction->trigger();
        EXPECT_EQ(commands->RedoAction->text(), c.Redo);
        commands->RedoAction->trigger();
        EXPECT_FALSE(commands->RedoAction->isEnabled());
    }
}

TEST_F(RichTextTest, NewParagraphsTakeNoPageBreak) {
    Select(5, 5);
    commands->InsertPageBreak();
    editor->moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClick(editor, Qt::Key_Return);
    const auto kinds = [this] {
        QStringList list;
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            list << QString(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore ? "page" : "") +
                        (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ? "line" : "") + "|" + block.text();
        }
        return list;
    };
    EXPECT_EQ(kinds(), QStringList({"|alpha", "page| beta", "|", "|gamma"}));
    EXPECT_EQ(commands->UndoAction->text(), "Назад Ввод");
    commands->UndoAction->trigger();
    EXPECT_EQ(kinds(), QStringList({"|alpha", "page| beta", "|gamma"}));
}

// A page break saved is one break for every reader, so that none shows an empty page.
TEST_F(RichTextTest, OnePageBreakIsWrittenOnce) {
    Select(5, 5);
    commands->InsertPageBreak();
    const std::string body = form->Document().Items()[0].Body;
    size_t breaks = 0;
    for (size_t at = body.find("\\page"); at != std::string::npos; at = body.find("\\page", at + 1)) ++breaks;
    EXPECT_EQ(breaks, 1u) << body;
    QTextDocument back;
    ReadRtfDocument(body, back);
    EXPECT_EQ(back.toPlainText(), "alpha\n beta\ngamma");
    EXPECT_TRUE(back.begin().next().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

TEST_F(RichTextTest, PopupFollowsTheSelectionAndRunsTheMenuCommands) {
    QStringList texts;
    for (QAction* item : commands->Popup->actions()) texts << item->text() + " " + item->shortcut().toString();
    EXPECT_EQ(texts, QStringList({"Вырезать Ctrl+X", "Копировать Ctrl+C", "Вставить Ctrl+V", "Удалить Del",
                                  "Выделить всё Ctrl+A"}));
    EXPECT_FALSE(commands->Popup->actions()[0]->isEnabled());
    EXPECT_TRUE(commands->Popup->actions()[2]->isEnabled());
    Select(0, 6);
    EXPECT_TRUE(commands->Popup->actions()[0]->isEnabled());
    EXPECT_TRUE(commands->Popup->actions()[3]->isEnabled());
    commands->Popup->actions()[3]->trigger();
    EXPECT_EQ(editor->toPlainText(), "beta\ngamma");
    EXPECT_FALSE(commands->CutAction->isEnabled());
    commands->Popup->actions()[4]->trigger();
    EXPECT_EQ(editor->textCursor().selectedText().size(), 10);
}

TEST_F(RichTextTest, CopyOffersRtfAndPasteAsTakesEachFormat) {
    Select(0, 5);
    commands->Bold(true);
    commands->Copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat("text/plain") && copied->hasFormat("text/html"));
    EXPECT_NE(copied->data("text/rtf").indexOf("\\b alpha"), -1);

    editor->moveCursor(QTextCursor::End);
    QMimeData data;
    data.setData("application/rtf", "{\\rtf1\\ansi\\ansicpg1251 {\\i \\'ea\\'f3\\'f0\\'f1\\'e8\\'e2}}");
    data.setText("plain");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data.setImageData(picture);
    commands->PasteAs(TRichTextCommands::TPasteFormat::Rtf, data);
    commands->PasteAs(TRichTextCommands::TPasteFormat::Text, data);
    commands->PasteAs(TRichTextCommands::TPasteFormat::Bitmap, data);
    EXPECT_EQ(editor->toPlainText(), QString("alpha beta\ngammaкурсивplain") + QChar(0xFFFC));
    EXPECT_TRUE(RtfHas("\\i\\'ea\\'f3\\'f0\\'f1\\'e8\\'e2")) << Rtf();
    EXPECT_TRUE(RtfHas("\\pngblip"));
}

TEST_F(RichTextTest, SearchSelectsOrSaysNothingMatched) {
    struct TCase {
        int caret;
        const char* text;
        TFindOptions options;
        int found; // where the match starts; -1: "Нет совпадений"
    };
    const TCase cases[] = {
        {0, "GAMMA", {}, 11},
        {0, "GAMMA", {.MatchCase = true}, -1},
        {0, "alph", {}, 0},
        {0, "alph", {.WholeWord = true}, -1},
        {0, "beta", {.WholeWord = true}, 6},
        {16, "a", {}, -1},                 // down from the end
        {16, "a", {.Down = false}, 15},    // up finds the nearest before the caret
        {11, "beta", {.Down = false}, 6},
        {11, "gamma", {.Down = false}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.caret));
        Select(c.caret, c.caret);
        commands->FindText(c.text, c.options);
        if (c.found < 0) {
            EXPECT_EQ(ui.Take(), QStringList{"information|Поиск завершён|Нет совпадений"});
        } else {
            EXPECT_TRUE(ui.Take().isEmpty());
            EXPECT_EQ(editor->textCursor().selectionStart(), c.found);
            EXPECT_EQ(editor->textCursor().selectedText(), QString(c.text).toLower());
        }
    }
    // The dialog's options reach the search; the item search hides whole word and direction.
    TFindDialog& dialog = *commands->FindDialog;
    TFindDialog& titles = *form->FindDialog2;
    EXPECT_TRUE(dialog.WholeWord().isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Up().isVisibleTo(&dialog));
    EXPECT_FALSE(titles.WholeWord().isVisibleTo(&titles));
    EXPECT_FALSE(titles.Up().isVisibleTo(&titles));
    dialog.Text().setText("a");
    dialog.Up().setChecked(true);
    Select(11, 11);
    QTest::mouseClick(dialog.findChildren<QPushButton*>().first(), Qt::LeftButton);
    EXPECT_EQ(editor->textCursor().selectionStart(), 9);
    dialog.WholeWord().setChecked(true);
    QTest::mouseClick(dialog.findChildren<QPushButton*>().first(), Qt::LeftButton);
    EXPECT_EQ(ui.Take(), QStringList{"information|Поиск завершён|Нет совпадений"});
    Select(7, 7);
    commands->SelectCurrentWord();
    EXPECT_EQ(editor->textCursor().selectedText(), "beta");
}

// A table put on an empty line stands between two empty lines, which show and are stored,
// in the editor and read back.
TEST_F(RichTextTest, ATableOnAnEmptyLineShowsTheLinesBesideIt) {
    editor->clear();
    Type(editor, "A");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Return);
    Type(editor, "B");
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(1)));
    ui.TableSizes.push_back(std::pair(1, 1));
    commands->InsertTable();
    const QStringList shown = {"A", "", "[table]", "", "B"};
    EXPECT_EQ(zk::test::ShownLines(*editor->document()), shown);
    const std::string body = form->Document().Items()[0].Body;
    EXPECT_NE(body.find("{A}\\par\\pard\\par\\trowd"), std::string::npos) << body;
    EXPECT_NE(body.find("\\row\\pard\\par\\pard{B}"), std::string::npos) << body;
    form->RefreshItem();
    EXPECT_EQ(zk::test::ShownLines(*editor->document()), shown);
    EXPECT_EQ(WriteRtfDocument(*editor->document()), body);
}

// Every empty line the editor shows is stored and shows again once the body is read back: one
// left at the end, and one Enter makes beside a table or on an empty line of its own format.
TEST_F(RichTextTest, EmptyLinesTheEditorShowsAreStored) {
    const std::string table = "{\\rtf1\\pard A\\par\\trowd\\cellx9000\\pard\\intbl cell\\cell\\row\\pard B\\par}";
    const std::string incell = "{\\rtf1\\pard A\\par\\trowd\\cellx9000\\pard\\intbl\\itap2 in\\nestcell{\\*\\nesttableprops\\trowd\\cellx4500\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row\\pard B\\par}";
    const std::string centred = "{\\rtf1\\pard A\\par\\pard\\qc\\par\\pard B\\par}";
    const std::string final = "{\\rtf1\\pard A\\par\\trowd\\cellx9000\\pard\\intbl cell\\cell\\row\\pard\\par}";
    const auto typed = [this](const QString& text) {
        editor->clear();
        Type(editor, text);
    };
    const auto loaded = [this](const std::string& body, const QString& at, bool end) {
        form->EditingItem()->Record.Body = body;
        form->RefreshItem();
        QTextCursor cursor(editor->document());
        while (cursor.block().text() != at) cursor.movePosition(QTextCursor::NextBlock);
        if (end) cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(cursor);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        std::vector<int> keys;
        QStringList shown;
    } cases[] = {
        {"Enter on an empty centred line", [&] { loaded(centred, "", false); }, {Qt::Key_Return}, {"A", "", "", "B"}},
        {"typed and rubbed out", [&] { typed("Z"); }, {Qt::Key_Return, 'W', Qt::Key_Backspace}, {"Z", ""}},
        {"two at the end", [&] { typed("Z"); }, {Qt::Key_Return, Qt::Key_Return}, {"Z", "", ""}},
        {"Enter before a table", [&] { loaded(table, "A", true); }, {Qt::Key_Return}, {"A", "", "[table]", "B"}},
        {"Enter after a table", [&] { loaded(table, "B", false); }, {Qt::Key_Return}, {"A", "[table]", "", "B"}},
        {"Enter after a table that ends the body", [&] {
             loaded(final, "A", false);
             QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
         }, {Qt::Key_Return},
         {"A", "[table]", ""}},
        {"Enter after a table that ends a cell", [&] {
             loaded(incell, "in", true);
             editor->moveCursor(QTextCursor::NextBlock);
         }, {Qt::Key_Return},
         {"A", "[table]", "B"}},
        {"two after a table that ends the body", [&] {
             loaded(final, "A", false);
             QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
         }, {Qt::Key_Return, Qt::Key_Return},
         {"A", "[table]", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        for (const int key : c.keys) {
            if (key == 'W') Type(editor, "W");
            else QTest::keyClick(editor, Qt::Key(key));
        }
        EXPECT_EQ(zk::test::ShownLines(*editor->document()), c.shown);
        const int blocks = editor->document()->blockCount(); // those in cells too
        const std::string body = form->Document().Items()[0].Body;
        form->RefreshItem();
        EXPECT_EQ(editor->document()->blockCount(), blocks);
        EXPECT_EQ(zk::test::ShownLines(*editor->document()), c.shown) << body;
        EXPECT_EQ(WriteRtfDocument(*editor->document()), body);
    }
}

// A framed paragraph's box is drawn around its lines, at the root and inside a table cell: its
// top edge runs just above the text, across the paragraph's width within its indents. The body
// editor and the assembled window draw it alike.
TEST_F(RichTextTest, AFramedBoxIsDrawnAroundItsParagraph) {
    const std::string rtf =
        "{\\rtf1\\pard\\s6\\qc\\li300\\ri300\\sb75\\sa75\\box\\brdrs\\brdrw10 top\\par"
        "\\trowd\\cellx4500\\cellx9000\\pard\\intbl\\s6\\qc\\li300\\ri300\\sb75\\sa75\\box\\brdrs\\brdrw10 in cell\\cell"
        "\\pard\\intbl plain\\cell\\row\\pard end\\par}";
    form->EditingItem()->Record.Body = rtf;
    form->RefreshItem();
    auto assembled = std::make_unique<QTextDocument>();
    ReadRtfDocument(rtf, *assembled);
    TFrmRtf window(ui, "doc.dk", QString(), std::move(assembled));
    window.show();
    for (QTextEdit* view : {editor, &window.Editor()}) {
        SCOPED_TRACE(view == editor ? "editor" : "assembled");
        view->resize(600, 400);
        QImage shot(view->viewport()->size(), QImage::Format_RGB32);
        view->viewport()->render(&shot);
        for (const QString& text : {QString("top"), QString("in cell")}) {
            SCOPED_TRACE(text.toStdString());
            QTextBlock block = view->document()->begin();
            while (block.isValid() && block.text() != text) block = block.next();
            ASSERT_TRUE(block.isValid());
            const QRectF line = block.layout()->lineAt(0).rect().translated(
                view->document()->documentLayout()->blockBoundingRect(block).topLeft());
            const int y = qRound(line.top() - 2);
            int dark = 0, across = 0;
            for (int x = qRound(line.left()) + 2; x < qRound(line.right()) - 2; ++x, ++across)
                dark += qGray(shot.pixel(x, y)) < 64;
            EXPECT_GT(across, 100);
            EXPECT_EQ(dark, across);
        }
    }
}

// Empty, a table spans the text in equal columns: new, read back, and with a column added.
TEST_F(RichTextTest, ATableSpansTheTextInEqualColumns) {
    const auto widths = [this] {
        QList<qreal> list;
        QTextTable* table = editor->textCursor().currentTable();
        if (!table) return list;
        for (int column = 0; column < table->columns(); ++column)
            list << editor->document()->documentLayout()->blockBoundingRect(table->cellAt(0, column).firstCursorPosition().block()).width();
        return list;
    };
    const auto spans = [&](int columns) {
        const QList<qreal> list = widths();
        if (list.size() != columns) return false;
        const qreal text = editor->document()->textWidth();
        return std::all_of(list.begin(), list.end(),
                           [&](qreal width) { return std::abs(width - list[0]) <= 1 && width * columns > 0.9 * text; });
    };
    ui.TableSizes.push_back(std::pair(2, 3));
    commands->InsertTable();
    EXPECT_TRUE(spans(3)) << widths().size();
    form->RefreshItem();
    editor->setTextCursor(editor->textCursor().document()->rootFrame()->childFrames()[0]->firstCursorPosition());
    EXPECT_TRUE(spans(3));
    commands->OperateOnCells(TCellOperation::ColumnRight);
    EXPECT_TRUE(spans(4));
}

TEST_F(RichTextTest, TableCellOperations) {
    ui.TableSizes.push_back(std::pair(2, 2));
    commands->InsertTable();
    QTextTable* table = editor->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(editor->textCursor().position(), table->cellAt(0, 0).firstPosition());
    auto caretIn = [&](int row, int column) { editor->setTextCursor(table->cellAt(row, column).firstCursorPosition()); };
    auto shape = [&] { return std::pair(table->rows(), table->columns()); };
    caretIn(0, 0);
    commands->OperateOnCells(TCellOperation::RowAbove);
    commands->OperateOnCells(TCellOperation::RowBelow);
    EXPECT_EQ(shape(), std::pair(4, 2));
    commands->OperateOnCells(TCellOperation::ColumnLeft);
    commands->OperateOnCells(TCellOperation::ColumnRight);
    EXPECT_EQ(shape(), std::pair(4, 4));
    caretIn(3, 3);
    commands->OperateOnCells(TCellOperation::DeleteRows);
    caretIn(2, 3);
    commands->OperateOnCells(TCellOperation::DeleteColumns);
    EXPECT_EQ(shape(), std::pair(3, 3));

    // Merge two by two, unmerge the rows, then the rest.
    QTextCursor cells = table->cellAt(0, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(1, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(cells);
    commands->OperateOnCells(TCellOperation::Merge);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_TRUE(RtfHas("\\clvmgf"));
    caretIn(0, 0);
    commands->OperateOnCells(TCellOperation::UnmergeRows);
    EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 1);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    commands->OperateOnCells(TCellOperation::UnmergeColumns);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);

    // Three columns in one cell: the other rows' cells span them.
    caretIn(1, 1);
    ui.Inputs.push_back("3");
    commands->OperateOnCells(TCellOperation::SplitVertically);
    EXPECT_EQ(shape(), std::pair(3, 5));
    EXPECT_EQ(table->cellAt(0, 1).columnSpan(), 3);
    EXPECT_EQ(table->cellAt(1, 1).columnSpan(), 1);
    ui.Inputs.push_back("2");
    commands->OperateOnCells(TCellOperation::SplitHorizontally);
    EXPECT_EQ(shape(), std::pair(4, 5));
    EXPECT_EQ(table->cellAt(1, 0).rowSpan(), 2);
    ui.Inputs.push_back("много");
    commands->OperateOnCells(TCellOperation::SplitHorizontally);
    EXPECT_EQ(shape(), std::pair(4, 5));
    EXPECT_EQ(ui.Take(), QStringList({"tablesize||", "input|Разделить вертикально|Столбцов (в текущей ячейке):|2",
                                      "input|Разделить горизонтально|Строк (в текущей ячейке):|2",
                                      "input|Разделить горизонтально|Строк (в текущей ячейке):|2"}));

    // Every row selected: the table goes, the text stays.
    QTextCursor all = table->cellAt(0, 0).firstCursorPosition();
    all.setPosition(table->cellAt(3, 0).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    editor->setTextCursor(all);
    commands->OperateOnCells(TCellOperation::DeleteRows);
    EXPECT_EQ(editor->textCursor().currentTable(), nullptr);
    EXPECT_EQ(editor->toPlainText().trimmed(), "alpha beta\ngamma");
    commands->UndoAction->trigger();
    EXPECT_NE(editor->document()->rootFrame()->childFrames().size(), 0);
}

TEST_F(RichTextTest, TablesBeyondTheCellCapAreRefused) {
    ui.TableSizes.push_back(std::pair(10000, 10000));
    commands->InsertTable();
    EXPECT_EQ(ui.Take(), QStringList({"tablesize||", "error|Ошибка|Таблица не может иметь больше 100000 ячеек"}));
    EXPECT_TRUE(editor->document()->rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(CellsAfter(TCellOperation::RowAbove, 3, 2, 0), 8);
    EXPECT_EQ(CellsAfter(TCellOperation::ColumnRight, 3, 2, 0), 9);
    EXPECT_EQ(CellsAfter(TCellOperation::SplitVertically, 2, 50000, 2), 100002);
    EXPECT_EQ(CellsAfter(TCellOperation::SplitHorizontally, 2, 50000, 3), 200000);
    EXPECT_EQ(CellsAfter(TCellOperation::Merge, 2, 50000, 0), 100000);
}

TEST_F(RichTextTest, PicturesAreInsertedOrNamedInTheError) {
    QImage picture(6, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(File("dot.bmp"), "BMP"));
    const QString text = Fixture("not.bmp", "no picture");
    const QString metafile = Fixture("drawing.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0'));
    for (const QString& file : {File("dot.bmp"), text, metafile}) ui.TypedFiles.push_back(IDkUi::TChosenFile{file, 1});
    for (int i = 0; i < 3; ++i) commands->InsertPicture();
    EXPECT_EQ(ui.Take(), QStringList({"opentyped|Вставка картинки|" + PictureTypes, "opentyped|Вставка картинки|" + PictureTypes,
                                      "error|Ошибка|Не могу прочитать картинку из файла " + text,
                                      "opentyped|Вставка картинки|" + PictureTypes,
                                      "error|Ошибка|Не могу прочитать картинку из файла " + metafile}));
    EXPECT_TRUE(RtfHas("\\pngblip\\picw6\\pich3"));
}

// How many pictures RTF holds.
int PictureCount(const std::string& rtf) {
    int count = 0;
    for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1)) ++count;
    return count;
}

// The characters of the document that carry a picture's format.
QString InPictureFormats(const QTextDocument& document) {
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) text += it.fragment().text();
    return text;
}

TEST_F(RichTextTest, TextPastedBesideAPictureStaysText) {
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(File("red.png"), "PNG"));
    Add(*form, "Второй");
    const QString pasted = "PASTED same line";
    struct TCase {
        const char* Name;
        bool Enter; // pressed between the picture and the paste
        QString Text;
    };
    for (const TCase& c : {TCase{"on the picture's line", false, QString(QChar(0xFFFC)) + pasted},
                           TCase{"after Enter", true, QString(QChar(0xFFFC)) + "\n" + pasted}}) {
        SCOPED_TRACE(c.Name);
        form->Tree().setCurrentItem(Item(*form, "Пункт"));
        editor->setPlainText("alpha");
        editor->moveCursor(QTextCursor::End);
        ui.TypedFiles.push_back(IDkUi::TChosenFile{File("red.png"), 1});
        commands->InsertPicture();
        if (c.Enter) QTest::keyClick(editor, Qt::Key_Return);
        QApplication::clipboard()->setText(pasted);
        commands->Paste();
        EXPECT_EQ(InPictureFormats(*editor->document()), QString(QChar(0xFFFC))) << "the text takes a text format";
        EXPECT_EQ(PictureCount(Rtf()), 1) << Rtf();
        form->Tree().setCurrentItem(Item(*form, "Второй"));
        const std::string body = Item(*form, "Пункт")->Record.Body;
        EXPECT_EQ(PictureCount(body), 1);
        EXPECT_EQ(PlainText(body), "alpha" + c.Text);
        form->Tree().setCurrentItem(Item(*form, "Пункт"));
        EXPECT_EQ(editor->toPlainText(), "alpha" + c.Text);
    }
}

TEST_F(RichTextTest, PastingAClipboardWithoutFormatsChangesNothing) {
    QApplication::clipboard()->setMimeData(new QMimeData);
    commands->Paste();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), "alpha beta\ngamma");
}

TEST_F(RichTextTest, AJpegPictureIsWrittenAsJpeg) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(File("photo.jpg"), "JPEG"));
    const std::string jpeg = zk::test::ReadFileBytes(folder / "photo.jpg");
    editor->moveCursor(QTextCursor::End);
    ui.TypedFiles.push_back(IDkUi::TChosenFile{File("photo.jpg"), 1});
    commands->InsertPicture();
    ui.TypedFiles.push_back(IDkUi::TChosenFile{File("out.rtf"), 1});
    commands->Export();
    ui.TypedFiles.push_back(IDkUi::TChosenFile{File("out.html"), 5});
    commands->Export();
    for (const std::string& rtf : {Rtf(), zk::test::ReadFileBytes(folder / "out.rtf")}) {
        EXPECT_TRUE(rtf.find("\\jpegblip\\picw40\\pich30") != std::string::npos && rtf.find("\\pngblip") == std::string::npos)
            << rtf.substr(0, 2000);
        QTextDocument back;
        EXPECT_EQ(ReadRtfDocument(rtf, back), 0u);
        std::string kept;
        for (QTextBlock block = back.begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    kept = it.fragment().charFormat().property(PictureJpegProperty).toByteArray().toStdString();
        EXPECT_TRUE(kept == jpeg) << "the file's own bytes";
    }
    EXPECT_NE(zk::test::ReadFileBytes(folder / "out.html").find("<img src=\"img1.jpg\" width=\"40\" height=\"30\""),
              std::string::npos);
    EXPECT_TRUE(zk::test::ReadFileBytes(folder / "img1.jpg") == jpeg);
}

const QString Greeting = QString::fromUtf8("Привет, мир");

// Each type the dialog offers reads as its name says.
TEST_F(RichTextTest, InsertFileReadsEachTypeAndEncoding) {
    const QByteArray cp1251("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");
    const QByteArray cp866("\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0");
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : Greeting) utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    const QString rtf = "RTF файл", automatic = "Текстовый файл - автоопределение", ansi = "Текстовый файл (ANSI)",
                  unicode = "Текст в формате Unicode", oem = "OEM Text Files";
    const std::vector<std::pair<QString, QString>> files = {
        {rtf, Fixture("a.rtf", "{\\rtf1\\ansi\\ansicpg1251 {\\b \xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0}}")},
        {automatic, Fixture("utf8.txt", Greeting.toUtf8())},
        {automatic, Fixture("bom.txt", "\xEF\xBB\xBF" + Greeting.toUtf8())},
        {automatic, Fixture("utf16.txt", utf16)},
        {automatic, Fixture("cp1251.txt", cp1251)},
        {ansi, Fixture("ansi.txt", cp1251)},
        {unicode, Fixture("unicode.txt", utf16)},
        {unicode, Fixture("nomark.txt", utf16.mid(2))},
        {oem, Fixture("oem.txt", cp866)},
    };
    for (const auto& [type, file] : files) {
        SCOPED_TRACE(file.toStdString());
        editor->clear();
        ui.TypedFiles.push_back(IDkUi::TChosenFile{file, TypeNamed(InsertFileTypes, type)});
        commands->InsertFile();
        EXPECT_EQ(editor->toPlainText(), Greeting);
        if (type == rtf) {
            EXPECT_TRUE(RtfHas("\\b\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'ec\\'e8\\'f0")) << Rtf();
        }
    }
    ui.Take();
    ui.TypedFiles.push_back(IDkUi::TChosenFile{File("missing.txt"), TypeNamed(InsertFileTypes, "Текстовый файл (ANSI)")});
    ui.TypedFiles.push_back(IDkUi::TChosenFile{Fixture("broken.rtf", "{\\rtf1 {\\b half"), TypeNamed(InsertFileTypes, "RTF")});
    commands->InsertFile();
    commands->InsertFile();
    const QString opened = "opentyped|Вставка файла|" + InsertFileTypes;
    EXPECT_EQ(ui.Take(), QStringList({opened, "error|Ошибка|Ошибка чтения файла " + File("missing.txt") + "\nнет такого файла или папки",
                                      opened, "error|Ошибка|Ошибка чтения файла"}));
    EXPECT_EQ(editor->toPlainText(), Greeting);
}

// A chosen file is read as every input is: a pipe or a folder is refused at once, named
// with why, and the body stays as it was.
TEST_F(RichTextTest, AChosenFileThatIsNoRegularFileIsRefused) {
    ASSERT_EQ(mkfifo(File("fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(File("folder")));
    const struct {
        void (TRichTextCommands::*Command)();
        QString Opened;
        QString What;
    } rows[] = {
        {&TRichTextCommands::InsertFile, "opentyped|Вставка файла|" + InsertFileTypes, "Ошибка чтения файла"},
        {&TRichTextCommands::InsertPicture, "opentyped|Вставка картинки|" + PictureTypes, "Не могу прочитать картинку из файла"},
        {&TRichTextCommands::Import, "opentyped|Загрузка|" + ImportTypes, "Ошибка загрузки"},
    };
    for (const QString& file : {File("fifo"), File("folder")})
        for (const auto& row : rows) {
            SCOPED_TRACE((row.What + " " + file).toStdString());
            ui.TypedFiles.push_back(IDkUi::TChosenFile{file, 1});
            (commands->*row.Command)();
            EXPECT_EQ(ui.Take(), QStringList({row.Opened, "error|Ошибка|" + row.What + " " + file + "\nэто не обычный файл"}));
            EXPECT_EQ(editor->toPlainText(), "alpha beta\ngamma");
        }
}

// Control characters, which the editor would show as boxes and the body cannot store, are left
// out of text brought in: an inserted or imported file's, text pasted or pasted as text.
TEST_F(RichTextTest, ControlCharactersOfTextBroughtInAreLeftOut) {
    const QByteArray text("a\x01" "b\x1b" "c\td\x7f" "e\x0c" "f", 12);
    const QString file = Fixture("controls.txt", text);
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"inserted", [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{file, TypeNamed(InsertFileTypes, "Текстовый файл (ANSI)")});
             commands->InsertFile();
         }},
        {"imported", [&] {
             ui.TypedFiles.push_back(IDkUi::TChosenFile{file, TypeNamed(ImportTypes, "Текстовые файлы (ANSI)")});
             commands->Import();
         }},
        {"dropped", [&] {
             // A zero would make the file binary data, which is not brought in.
             auto* data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(Fixture("controls-dropped.txt", text.chopped(1)))});
             QApplication::clipboard()->setMimeData(data);
             editor->paste();
         }},
        {"pasted", [&] {
             auto* data = new QMimeData;
             data->setText(QString::fromLatin1(text));
             QApplication::clipboard()->setMimeData(data);
             editor->paste();
         }},
        {"pasted as text", [&] {
             QMimeData data;
             data.setText(QString::fromLatin1(text));
             commands->PasteAs(TRichTextCommands::TPasteFormat::Text, data);
         }},
    };
    for (const auto& [name, bring] : ways) {
        SCOPED_TRACE(name);
        editor->clear();
        bring();
        ui.Take();
        EXPECT_EQ(editor->toPlainText(), "abc\tdef");
        EXPECT_EQ(PlainText(WriteRtfDocument(*editor->document())), editor->toPlainText()) << "stored as shown";
    }
}

TEST_F(RichTextTest, ImportReplacesTheItemsBodyAndReportsProblems) {
    const QString rtf = Fixture("in.rtf", "{\\rtf1\\ansi\\ansicpg1251 \\qc \xEF\xF3\xED\xEA\xF2\\par}");
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : Greeting) utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    const std::vector<std::pair<QString, QString>> files = {
        {"RTF файлы", rtf},
        {"Текстовые файлы - автоопределение", Fixture("auto.txt", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0")},
        {"Текстовые файлы (ANSI)", Fixture("ansi.txt", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0")},
        {"Текстовые файлы (Unicode)", Fixture("unicode.txt", utf16.mid(2))}};
    ui.SaveFiles.push_back(File("doc.dk"));
    ASSERT_TRUE(form->Save());
    for (const auto& [type, file] : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_FALSE(form->Modified());
        ui.TypedFiles.push_back(IDkUi::TChosenFile{file, TypeNamed(ImportTypes, type)});
        commands->Import();
        EXPECT_EQ(editor->toPlainText(), file == rtf ? QString::fromUtf8("пункт") : Greeting);
        EXPECT_EQ(PlainText(form->EditingItem()->Record.Body).trimmed(), editor->toPlainText());
        EXPECT_TRUE(form->Modified());
        ASSERT_TRUE(form->Save());
    }
    ui.Take();
    const QString broken = Fixture("broken.rtf", "{\\rtf1 {\\b unbalanced");
    ui.TypedFiles.push_back(IDkUi::TChosenFile{broken, 1});
    commands->Import();
    EXPECT_EQ(ui.Take(), QStringList({"opentyped|Загрузка|" + ImportTypes,
                                      "error|Ошибка|Ошибка загрузки\r(текст, параграф или стиль не описан)"}));
    EXPECT_EQ(editor->toPlainText(), Greeting) << "a broken file leaves the body as it was";
    EXPECT_FALSE(form->Modified());
}

// RTF from another program that reads but not wholly as written is brought in, and the user is
// told what became of the rest: imported or inserted alike.
TEST_F(RichTextTest, WhatAnRtfFileLeavesOutIsNamed) {
    const QString rtf = Fixture("other.rtf", "{\\rtf1\\ansi\\ansicpg4711{\\header h}x{\\*\\footnote note}{\\*\\annotation c}\\'e9}");
    const QString notice = QString::fromUtf8(
        "exclamation|Предупреждение|Загружено не всё\r(неизвестная кодовая страница, текст прочитан как Windows-1252; "
        "сноски перенесены в конец текста; верхние колонтитулы не загружены; примечания не загружены)");
    ui.TypedFiles.push_back(IDkUi::TChosenFile{rtf, TypeNamed(ImportTypes, "RTF файлы")});
    commands->Import();
    EXPECT_EQ(ui.Take(), QStringList({"opentyped|Загрузка|" + ImportTypes, notice}));
    EXPECT_EQ(editor->toPlainText(), QString::fromUtf8("xé\nnote"));
    editor->clear();
    ui.TypedFiles.push_back(IDkUi::TChosenFile{rtf, TypeNamed(InsertFileTypes, "RTF файл")});
    commands->InsertFile();
    EXPECT_EQ(ui.Take(), QStringList({"opentyped|Вставка файла|" + InsertFileTypes, notice}));
    EXPECT_EQ(editor->toPlainText(), QString::fromUtf8("xé\nnote"));
    const QString plain = Fixture("plain.rtf", "{\\rtf1 plain}");
    ui.TypedFiles.push_back(IDkUi::TChosenFile{plain, TypeNamed(ImportTypes, "RTF файлы")});
    commands->Import();
    EXPECT_EQ(ui.Take(), QStringList({"opentyped|Загрузка|" + ImportTypes})) << "nothing to tell";
}

TEST_F(RichTextTest, ExportWritesEveryType) {
    Select(0, 5);
    commands->Bold(true);
    const std::vector<std::pair<int, QString>> files = {
        {1, File("out.rtf")}, {2, File("out.txt")}, {3, File("unicode.txt")}, {4, File("css.html")}, {5, File("inline.html")}};
    for (const auto& [type, file] : files) ui.TypedFiles.push_back(IDkUi::TChosenFile{file, type});
    for (size_t i = 0; i < files.size(); ++i) commands->Export();
    const auto read = [&](const QString& file) { return zk::test::ReadFileBytes(file.toStdString()); };
    EXPECT_EQ(PlainText(read(File("out.rtf"))), "alpha beta\ngamma");
    EXPECT_EQ(read(File("out.txt")), "alpha beta\r\ngamma");
    EXPECT_EQ(read(File("unicode.txt")).substr(0, 4), std::string("\xFF\xFE" "a\0", 4));
    EXPECT_NE(read(File("css.html")).find("<title>Файл ДК</title>"), std::string::npos);
    EXPECT_NE(read(File("inline.html")).find("font-weight"), std::string::npos);
    ui.Take();
    ui.TypedFiles.push_back(IDkUi::TChosenFile{File("no/such/folder/x.rtf"), 1});
    commands->Export();
    EXPECT_EQ(ui.Take().last(), "error|Ошибка|Ошибка сохранения\n" + File("no/such/folder/x.rtf") + ": нет такого файла или папки");
}

TEST_F(RichTextTest, DroppedFilesInsertPicturesAndText) {
    QImage picture(5, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(File("drop.png"), "PNG"));
    const QString text = Fixture("drop.txt", "\xCF\xF0\xE8\xE2\xE5\xF2");
    editor->moveCursor(QTextCursor::End);
    auto* dropped = new QMimeData;
    dropped->setUrls({QUrl::fromLocalFile(File("drop.png")), QUrl::fromLocalFile(text)});
    QApplication::clipboard()->setMimeData(dropped);
    commands->Paste();
    EXPECT_EQ(editor->toPlainText(), QString("alpha beta\ngamma") + QChar(0xFFFC) + "Привет");
    EXPECT_TRUE(RtfHas("\\picw5\\pich2"));
    EXPECT_EQ(commands->UndoAction->text(), "Назад Вставка");
}

TEST(QtNameFiltersTest, MasksMoveIntoTheName) {
    EXPECT_EQ(QtNameFilters(ExportTypes),
              QStringList({"RTF файлы (*.rtf)", "Текстовые файлы (*.txt)", "Текст в формате Unicode (*.txt)",
                           "HTML - с поддержкой CSS (*.htm *.html)", "HTML - единичные (*.htm *.html)"}));
    EXPECT_EQ(QtNameFilters(ImportTypes)[2], "Текстовые файлы (ANSI) (*.txt)");
    EXPECT_EQ(QtNameFilters(PictureTypes), QStringList({"Графика (*.bmp *.wmf *.emf *.ico)", "All (*.*)"}));
}

TEST_F(RichTextTest, DecodeTextByEncoding) {
    EXPECT_EQ(DecodeText("\xCF\xF0\xE8", TTextEncoding::Automatic), "При");
    EXPECT_EQ(DecodeText("\xD0\x9F\xD1\x80\xD0\xB8", TTextEncoding::Automatic), "При");
    EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF\x04\x1F", 4), TTextEncoding::Automatic), "П");
    EXPECT_EQ(DecodeText(QByteArray("\x1F\x04", 2), TTextEncoding::Unicode), "П");
    EXPECT_EQ(DecodeText("\xF0\xF1\xC4\xFC", TTextEncoding::Oem), "Ёё─№");
}

TEST_F(RichTextTest, MenusAndButtonsFollowTheItem) {
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions())
        if (menu->menu() && !menu->text().isEmpty()) menus << menu->text() + (menu->isEnabled() ? "+" : "-");
    for (const QString name : {"Редактирование+", "Вставка+", "Таблица+", "Список+"}) EXPECT_TRUE(menus.contains(name)) << name.toStdString();
    // The table menu's items, sub-menus' items after a ">".
    QStringList table;
    const std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& prefix) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) continue;
            table << prefix + item->text();
            if (item->menu()) walk(item->menu(), item->text() + ">");
        }
    };
    for (QAction* menu : form->menuBar()->actions())
        if (menu->text() == "Таблица") walk(menu->menu(), "");
    EXPECT_EQ(table, QStringList({"Вставка...", "Колонку выше", "Колонку ниже", "Столбец влево", "Столбец вправо", "Удалить",
                                  "Удалить>Строку", "Удалить>Столбец", "Слить ячейки", "Разбить", "Разбить>Колонки",
                                  "Разбить>Столбцы", "Разбить>Колонки и столбцы", "Разделить", "Разделить>Вертикально",
                                  "Разделить>Горизонтально"}));
    QStringList hints;
    for (QToolBar* bar : commands->Bars())
        for (QAction* action : bar->actions())
            if (!action->toolTip().isEmpty() && !qobject_cast<QWidgetAction*>(action)) hints << action->toolTip();
    EXPECT_TRUE(hints.contains("Очистить содержание текущего пункта"));
    EXPECT_TRUE(hints.contains("Подчёркивание"));
    // They follow whether the editor holds a body: kept with nothing selected, gone with the last item.
    form->Tree().setCurrentItem(nullptr);
    EXPECT_TRUE(commands->BoldAction->isEnabled());
    form->Tree().setCurrentItem(form->Tree().topLevelItem(0));
    ui.OkCancel.push_back(true);
    form->DeleteItem();
    EXPECT_FALSE(commands->BoldAction->isEnabled());
    EXPECT_FALSE(commands->cmbFont->isEnabled());
}

} // namespace
} // namespace zk::dokrano::test
