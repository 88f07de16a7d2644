#pragma once
#include "FirstInstance.h"
#include "MainForm.h"
#include "common/ui/QtTranslation.h"
#include "common/ui/TitledWindows.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace zk::dokrano {

// Owns Dokrano: Qt's Russian texts, the single-instance socket, the file association and
// the main window.
class TDokranoApplication {
public:
    // Boxes go to Ui, or to Qt's own when it is null.
    explicit TDokranoApplication(IDkUi* ui = nullptr);
    ~TDokranoApplication();

    // Hands the file of Arguments to a Dokrano already running and gives the exit code (1 when
    // the argument names no document); or starts this one (association, main window, the file
    // opened) and gives nothing.
    std::optional<int> Start(const QStringList& arguments);
    TMainForm& Window() { return *window_; }
    TFirstInstance& Instance() { return *instance_; }

private:
    IDkUi* ui_;
    TQtTranslation qtTexts_;
    TTitledDialogs titledDialogs_;
    std::unique_ptr<TFirstInstance> instance_;
    std::unique_ptr<TMainForm> window_;
};

// "--write-association DATA PROGRAM": the association files under DATA for PROGRAM (the
// installation runs this); returns the exit code, or nothing for any other command line.
std::optional<int> RunToolCommand(int argc, char* argv[]);

} // namespace zk::dokrano
