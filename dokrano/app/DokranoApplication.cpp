#include "DokranoApplication.h"

#include "FileAssociation.h"
#include "common/DataDir.h"
#include "common/FileWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <iostream>

namespace zk::dokrano {

TDokranoApplication::TDokranoApplication(IDkUi* ui) : ui_(ui) {
    // Dokrano speaks only Russian.
    qtTexts_.SetLanguage('R');
    // A save to a FIFO that waited for its reader would hang every document window.
    WaitForFifoReaders(false);
}

TDokranoApplication::~TDokranoApplication() = default;

std::optional<int> TDokranoApplication::Start(const QStringList& arguments) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    QString file;
    bool refused = false;
    if (arguments.size() > 1) {
        try {
            file = HandOverPath(arguments[1], QDir::currentPath());
        } catch (const std::exception& e) {
            // A first start goes on without it; a later one only raises the first and fails.
            std::cerr << "dokrano: " << e.what() << '\n';
            refused = true;
        }
    }
    instance_ = std::make_unique<TFirstInstance>(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), program);
    if (!instance_->Claim(file)) return refused ? 1 : 0;

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    window_ = std::make_unique<TMainForm>(ui_, QString::fromStdString(DataDirectory().string()),
                                          documents.isEmpty() ? QDir::homePath() : documents);
    QObject::connect(instance_.get(), &TFirstInstance::RaiseRequested, window_.get(), &TMainForm::Raise);
    // Opened once the socket's handler has returned, each in its turn.
    QObject::connect(instance_.get(), &TFirstInstance::OpenRequested, window_.get(), &TMainForm::QueueOpen,
                     Qt::QueuedConnection);
    try {
        RegisterFileAssociation(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(),
                                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
                                program.toStdString());
    } catch (const std::exception& e) {
        std::cerr << "dokrano: " << e.what() << '\n';
    }
    window_->show();
    if (!file.isEmpty()) window_->OpenDocument(file);
    return std::nullopt;
}

std::optional<int> RunToolCommand(int argc, char* argv[]) {
    if (argc < 2 || std::strcmp(argv[1], "--write-association") != 0) return std::nullopt;
    if (argc != 4) {
        std::cerr << "usage: dokrano --write-association DATA-FOLDER PROGRAM\n";
        return 2;
    }
    try {
        WriteAssociation(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "dokrano: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace zk::dokrano
