#pragma once
#include "DkFixture.h"
#include "dokrano/ui/RichTextCommands.h"

#include <QTextBlock>
#include <QTextCursor>

namespace zk::dokrano::test {

// A document with one item whose body is "alpha beta" and "gamma", the caret at the start.
class TRichTextTest : public TDkTest {
protected:
    void SetUp() override {
        TDkTest::SetUp();
        form = main->CreateDocument("doc");
        Add(*form, "Пункт");
        commands = form->RichText;
        editor = &form->Editor();
        editor->setPlainText("alpha beta\ngamma");
        editor->document()->clearUndoRedoStacks();
        editor->moveCursor(QTextCursor::Start);
        ui.Take();
    }

    std::string Rtf() const { return WriteRtfDocument(*editor->document()); }
    bool RtfHas(const std::string& word) const { return Rtf().find(word) != std::string::npos; }

    // Selects from character From to To.
    void Select(int from, int to) {
        QTextCursor cursor(editor->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }

    // Writes a file into the test folder and gives its path.
    QString Fixture(const QString& name, const QByteArray& bytes) {
        zk::test::WriteFileBytes(folder / name.toStdString(), bytes.toStdString());
        return File(name);
    }

    TForm1* form = nullptr;
    TRichTextCommands* commands = nullptr;
    QTextEdit* editor = nullptr;
};

} // namespace zk::dokrano::test
