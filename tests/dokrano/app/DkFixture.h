#pragma once
#include "ScriptUi.h"
#include "common/DataDir.h"
#include "dokrano/RtfReader.h"
#include "dokrano/app/MainForm.h"
#include "dokrano/ui/RtfDocument.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

namespace zk::dokrano::test {

inline QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The plain text of an RTF body.
inline QString PlainText(const std::string& rtf) {
    QTextDocument document;
    ReadRtfDocument(rtf, document);
    return document.toPlainText();
}

// Types Text into Widget, one key event per character (Qt Test's own take ASCII only).
inline void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// A main window with scripted boxes, its new documents going to a fresh folder.
class TDkTest : public testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<TMainForm>(&ui, Q(DataDirectory()), Q(folder));
        main->show();
    }
    // Deleting the main window closes nothing: no question is asked.
    void TearDown() override { main.reset(); }

    QString File(const QString& name) const { return Q(folder / name.toStdString()); }

    // The titles as "A(A1(A11),A2),B".
    static QString Shape(const QTreeWidgetItem* parent, const QTreeWidget& tree) {
        QStringList parts;
        const int count = parent ? parent->childCount() : tree.topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            const QTreeWidgetItem* item = parent ? parent->child(i) : tree.topLevelItem(i);
            parts << item->text(0) + (item->childCount() ? "(" + Shape(item, tree) + ")" : QString());
        }
        return parts.join(',');
    }
    static QString Shape(TForm1& form) { return Shape(nullptr, form.Tree()); }

    static TDkItem* Item(TForm1& form, const QString& title) {
        for (TDkItem* item : form.AllItems())
            if (item->text(0) == title) return item;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    static void Click(TForm1& form, QTreeWidgetItem* item) {
        form.Tree().scrollToItem(item);
        QTest::mouseClick(form.Tree().viewport(), Qt::LeftButton, Qt::NoModifier, form.Tree().visualItemRect(item).center());
    }

    // Adds an item (sibling) or a sub-item of the selected one, titled Title.
    void Add(TForm1& form, const QString& title, bool sub = false) {
        ui.Inputs.push_back(title);
        sub ? form.AddSubItem() : form.AddItem();
    }

    TScriptUi ui;
    std::filesystem::path folder = zk::test::FreshTestFolder();
    std::unique_ptr<TMainForm> main;
};

} // namespace zk::dokrano::test
