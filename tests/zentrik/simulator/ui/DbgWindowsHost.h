#pragma once
// A simulation host with the debug windows over a stand-in main window, as the
// application holds them, for the window tests.
#include "tests/zentrik/simulator/AvrPrograms.h"
#include "tests/zentrik/workspace/RecordingSink.h"
#include "tests/zentrik/workspace/ScriptedUi.h"

#include "zentrik/simulator/DbgPeripherals.h"
#include "zentrik/simulator/ui/DbgWindows.h"
#include "zentrik/widgets/IntegerEditorForm.h"
#include "zentrik/widgets/IntegerLabel.h"
#include "zentrik/workspace/MessageContext.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zk::test {

class TDbgWindowsHost {
protected:
    // Chip loaded; with Models, every peripheral model and its window too.
    void Build(const std::string& chip, bool models) {
        messages_.Sink = &sink_;
        LoadTestChip(loaded_, {}, chip);
        debug_ = std::make_unique<TDebug>(loaded_, host_);
        if (models) models_ = std::make_unique<TDbgPeripherals>(loaded_, *debug_);
        view_ = new QMenu(&main_);
        view_->addAction(QStringLiteral("Toggle Algorithm/Data Table"));
        view_->addSeparator();
        TDbgFormContext context;
        context.MainWindow = &main_;
        context.ViewMenu = view_;
        for (QMenu*& group : context.Groups) group = view_->addMenu(QStringLiteral("group"));
        windows_ = std::make_unique<TDbgWindows>(context, *debug_, ui_, models_.get());
    }
    // The windows go before the models they show.
    void Clear() {
        windows_.reset();
        models_.reset();
        debug_.reset();
    }
    ~TDbgWindowsHost() { Clear(); }

    TWComponents& Chip() { return loaded_.Model; }
    int32_t Bit(const std::string& name) {
        for (size_t i = 0; i < Chip().IOBits.size(); ++i)
            if (Chip().IOBits[i].Name == name) return static_cast<int32_t>(i);
        ADD_FAILURE() << "no bit " << name;
        return -1;
    }
    // Types Text into the editor that Label opens and presses Enter.
    void Edit(TIntegerLabel& label, const QString& text) {
        TIntegerEditorForm& e = windows_->Dialogs().Editor();
        QTimer::singleShot(0, &e, [&e, text] {
            e.Edit->clear();
            QTest::keyClicks(e.Edit, text);
            e.EnterButton->click();
        });
        QTest::mouseClick(label.ValueLabel, Qt::LeftButton);
    }

    TMessageContext messages_;
    TMessageScope scope_{messages_};
    TRecordingSink sink_;
    TScriptedUi ui_;
    TChip loaded_;
    IDebugHost host_;
    std::unique_ptr<TDebug> debug_;
    std::unique_ptr<TDbgPeripherals> models_;
    QWidget main_;
    QMenu* view_ = nullptr;
    std::unique_ptr<TDbgWindows> windows_;
};

} // namespace zk::test
