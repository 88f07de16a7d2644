// A body made with the editor's commands, as LibreOffice and tidy see what we write of it.
#include "ScriptUi.h"
#include "dokrano/ui/ItemExport.h"
#include "dokrano/ui/RichTextCommands.h"
#include "dokrano/ui/RtfDocument.h"
#include "tests/support/TestFiles.h"

#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QTextCursor>
#include <QTextTable>

#include <cstdio>

namespace zk::dokrano::test {
namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command, int* status = nullptr) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int code = pipe ? pclose(pipe) : -1;
    if (status) *status = code;
    return text;
}

// Every command that leaves a trace in the body, once.
void BuildWithCommands(TRichTextCommands& commands, QTextEdit& editor, TScriptUi& ui, const fs::path& folder) {
    auto type = [&](const QString& text) { editor.textCursor().insertText(text); };
    auto select = [&](int from, int to) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    };
    type(QString::fromUtf8("Привет Ω жирный красный"));
    select(9, 15);
    commands.Bold(true);
    select(16, 23);
    ui.Colours.push_back(QColor(255, 0, 0));
    commands.TextColour();
    editor.moveCursor(QTextCursor::End);
    type("\n");
    type(QString::fromUtf8("по центру"));
    commands.Align(Qt::AlignHCenter);
    type("\n");
    commands.Align(Qt::AlignLeft);
    type(QString::fromUtf8("с отступом"));
    for (int i = 0; i < 3; ++i) commands.Indent(IndentStep);
    type("\n");
    commands.Indent(-MaxIndent);
    type(QString::fromUtf8("пункт один\nпункт два"));
    select(editor.document()->characterCount() - 20, editor.document()->characterCount() - 1);
    commands.ApplyList();
    editor.moveCursor(QTextCursor::End);
    type("\n");
    commands.RemoveLists();
    ui.TableSizes.push_back(std::pair(2, 3));
    commands.InsertTable();
    QTextTable* table = editor.textCursor().currentTable();
    for (int column = 0; column < 3; ++column) table->cellAt(0, column).firstCursorPosition().insertText(QString("A%1").arg(column + 1));
    QTextCursor cells = table->cellAt(1, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(1, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    editor.setTextCursor(cells);
    commands.OperateOnCells(TCellOperation::Merge);
    table->cellAt(1, 0).firstCursorPosition().insertText(QString::fromUtf8("слитая"));
    editor.moveCursor(QTextCursor::End);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(QString::fromStdString((folder / "p.bmp").string()), "BMP");
    ui.TypedFiles.push_back(IDkUi::TChosenFile{QString::fromStdString((folder / "p.bmp").string()), 1});
    commands.InsertPicture();
    QMimeData link;
    link.setData("text/rtf", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt site}}}");
    commands.PasteAs(TRichTextCommands::TPasteFormat::Rtf, link);
    editor.setCurrentCharFormat(QTextCharFormat());
    commands.InsertPageBreak();
    type(QString::fromUtf8("вторая страница"));
    commands.ParagraphStyleChosen(5);
}

TEST(RichTextCrossCheck, LibreOfficeShowsWhatTheCommandsMadeAndTidyPassesTheExports) {
    const fs::path dir = zk::test::FreshTestFolder();
    TScriptUi ui;
    QMainWindow window;
    auto* editor = new TBodyEditor(&window);
    window.setCentralWidget(editor);
    TRichTextCommands commands(window, *editor, ui, [] { return QString(); });
    commands.BodyLoaded(true);
    BuildWithCommands(commands, *editor, ui, dir);
    EXPECT_TRUE(ui.Take().filter("error").isEmpty());

    const fs::path rtf = dir / "body.rtf";
    for (const auto& [type, name] : std::vector<std::pair<int, std::string>>{{1, "body.rtf"}, {4, "css.html"}, {5, "inline.html"}})
        ui.TypedFiles.push_back(IDkUi::TChosenFile{QString::fromStdString((dir / name).string()), type});
    for (int i = 0; i < 3; ++i) commands.Export();
    EXPECT_TRUE(ui.Take().filter("error").isEmpty());
    for (const char* html : {"css.html", "inline.html"}) {
        int status = 0;
        const std::string complaints = Output("tidy -q -e '" + (dir / html).string() + "' 2>&1", &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << html << "\n" << complaints;
        EXPECT_EQ(complaints, "") << html;
    }

    // One LibreOffice run for HTML, one for PDF: each starts slowly.
    const std::string soffice = "soffice -env:UserInstallation=file://" + (dir / "profile").string() + " --headless ";
    for (const char* format : {"html", "pdf"}) {
        int status = 0;
        const std::string log = Output(soffice + "--convert-to " + format + " --outdir '" + (dir / "lo").string() + "' '" +
                                           rtf.string() + "' 2>&1",
                                       &status);
        ASSERT_EQ(status, 0) << log;
    }
    // LibreOffice wraps its lines: every run of blanks is one.
    const std::string html =
        QString::fromStdString(zk::test::ReadFileBytes(dir / "lo" / "body.html")).simplified().toStdString();
    for (const char* shown : {"Привет", "Ω", "жирный", "по центру", "с отступом", "пункт один", "пункт два", "A1", "A3",
                              "слитая", "site", "вторая страница"})
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    EXPECT_NE(html.find("<b>жирный</b>"), std::string::npos);
    EXPECT_NE(html.find("#ff0000"), std::string::npos);
    EXPECT_NE(html.find("align=\"center\""), std::string::npos);
    EXPECT_NE(html.find("margin-left: 0.63in"), std::string::npos) << "60 pixels are 900 twips";
    EXPECT_NE(html.find("<li"), std::string::npos);
    EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
    EXPECT_NE(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("href=\"http://example.org/\""), std::string::npos);
    EXPECT_NE(Output("pdfinfo '" + (dir / "lo" / "body.pdf").string() + "'").find("Pages:           2"), std::string::npos);
}

} // namespace
} // namespace zk::dokrano::test
