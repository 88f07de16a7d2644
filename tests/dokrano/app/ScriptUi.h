#pragma once
#include "dokrano/ui/DkUi.h"

#include <QDialog>
#include <QPrinter>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (const QString& text : list) *out << " \"" << text.toStdString() << '"';
    *out << " }";
}
QT_END_NAMESPACE

namespace zk::dokrano::test {

// The number (from 1) a typed file dialog gives for its type whose filter starts with Name.
inline int TypeNamed(const QString& types, const QString& name) {
    const QStringList filters = QtNameFilters(types);
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (filters[i].startsWith(name)) return int(i) + 1;
    ADD_FAILURE() << "no type " << name.toStdString() << " in " << types.toStdString();
    return 0;
}

// Answers the boxes from queues and logs every box as "kind|caption|text"; a box nobody
// scripted fails the test and is cancelled.
class TScriptUi final : public IDkUi {
public:
    std::deque<std::optional<QString>> Inputs;
    std::deque<TAnswer> YesNoCancel;
    std::deque<bool> OkCancel;
    std::deque<bool> YesNo;
    std::deque<std::optional<QString>> SaveFiles;
    std::deque<std::optional<QString>> OpenFiles;
    std::deque<std::optional<std::pair<QString, int>>> TypedSaveFiles;
    // The printer set-up: what the user sets on the printer, and OK or Cancel.
    std::deque<std::function<bool(QPrinter&)>> Printers;
    // What the user does in a modal dialog before it closes.
    std::function<void(QDialog&)> Modal;
    std::deque<TAnswer> Questions;
    std::deque<std::optional<TChosenFile>> TypedFiles;
    std::deque<std::optional<QColor>> Colours;
    std::deque<std::optional<QFont>> Fonts;
    std::deque<std::optional<std::pair<int, int>>> TableSizes;
    QStringList Log;
    // What happens while an error box is up (Qt's boxes run the event loop meanwhile).
    std::function<void()> WhileError;

    void ShowError(const QString& caption, const QString& text) override {
        Log << "error|" + caption + "|" + text;
        if (WhileError) WhileError();
    }
    void ShowExclamation(const QString& caption, const QString& text) override { Log << "exclamation|" + caption + "|" + text; }
    void ShowInformation(const QString& caption, const QString& text) override { Log << "information|" + caption + "|" + text; }
    bool AskOkCancel(const QString& text) override {
        Log << "okcancel||" + text;
        return Next(OkCancel, false);
    }
    TAnswer AskYesNoCancel(const QString& text) override {
        Log << "yesnocancel||" + text;
        return Next(YesNoCancel, TAnswer::Cancel);
    }
    bool AskYesNo(const QString& caption, const QString& text) override {
        Log << "yesno|" + caption + "|" + text;
        return Next(YesNo, false);
    }
    std::optional<QString> InputText(const QString& caption, const QString& prompt) override {
        Log << "input|" + caption + "|" + prompt;
        return Next(Inputs, std::optional<QString>());
    }
    std::optional<QString> ChooseSaveFile(const QString& start) override {
        Log << "save||" + start;
        return Next(SaveFiles, std::optional<QString>());
    }
    std::optional<QString> ChooseOpenFile() override {
        Log << "open||";
        return Next(OpenFiles, std::optional<QString>());
    }
    std::optional<std::pair<QString, int>> ChooseTypedSaveFile(const QString& caption, const QStringList& types) override {
        Log << "typedsave|" + caption + "|" + types.join(";");
        return Next(TypedSaveFiles, std::optional<std::pair<QString, int>>());
    }
    // As the user who set Printer up and, were its file refused, then cancelled.
    bool SetUpPrinter(QPrinter& printer, const std::function<bool(const QString& file)>& mayWrite) override {
        Log << "printer||";
        if (!Next(Printers, std::function<bool(QPrinter&)>([](QPrinter&) { return false; }))(printer)) return false;
        return printer.outputFileName().isEmpty() || mayWrite(printer.outputFileName());
    }
    void ShowModal(QDialog& dialog) override {
        Log << "modal|" + dialog.windowTitle() + "|";
        if (Modal) Modal(dialog);
    }
    TAnswer Question(const QString& caption, const QString& text) override {
        Log << "question|" + caption + "|" + text;
        return Next(Questions, TAnswer::Cancel);
    }
    std::optional<QString> InputValue(const QString& caption, const QString& prompt, const QString& value) override {
        Log << "input|" + caption + "|" + prompt + "|" + value;
        return Next(Inputs, std::optional<QString>());
    }
    std::optional<TChosenFile> ChooseTypedFile(bool save, const QString& caption, const QString& types) override {
        Log << QString(save ? "savetyped|" : "opentyped|") + caption + "|" + types;
        const std::optional<TChosenFile> chosen = Next(TypedFiles, std::optional<TChosenFile>());
        if (chosen && (chosen->Type < 1 || chosen->Type > QtNameFilters(types).size()))
            ADD_FAILURE() << "the dialog offers no type " << chosen->Type << ": " << types.toStdString();
        return chosen;
    }
    std::optional<QColor> ChooseColour(const QColor& initial) override {
        Log << "colour||" + initial.name();
        return Next(Colours, std::optional<QColor>());
    }
    std::optional<QFont> ChooseFont(const QFont& initial) override {
        Log << "font||" + initial.family();
        return Next(Fonts, std::optional<QFont>());
    }
    std::optional<std::pair<int, int>> AskTableSize() override {
        Log << "tablesize||";
        return Next(TableSizes, std::optional<std::pair<int, int>>());
    }
    // The log since the last call.
    QStringList Take() {
        QStringList log = Log;
        Log.clear();
        return log;
    }

private:
    template <typename T>
    T Next(std::deque<T>& queue, T otherwise) {
        if (queue.empty()) {
            ADD_FAILURE() << "unscripted box: " << Log.last().toStdString();
            return otherwise;
        }
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace zk::dokrano::test
