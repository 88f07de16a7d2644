#include "DokranoApplication.h"

#include "FileAssociation.h"
#include "common/DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <cstring>
#include <iostream>

namespace zk::dokrano {

TDokranoApplication::TDokranoApplication() {
    if (translator_.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator_);
}

TDokranoApplication::~TDokranoApplication() = default;

bool TDokranoApplication::Start(const QStringList& arguments) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString file = arguments.size() > 1 ? HandOverPath(arguments[1], QDir::currentPath()) : QString();
    if (arguments.size() > 1 && file.isEmpty())
        std::cerr << "dokrano: no such document (or its path is too long): " << arguments[1].toStdString() << '\n';
    instance_ = std::make_unique<TFirstInstance>(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), program);
    if (!instance_->Claim(file)) return false;

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    window_ = std::make_unique<TMainForm>(nullptr, QString::fromStdString(DataDirectory().string()),
                                          documents.isEmpty() ? QDir::homePath() : documents);
    QObject::connect(instance_.get(), &TFirstInstance::RaiseRequested, window_.get(), &TMainForm::Raise);
    QObject::connect(instance_.get(), &TFirstInstance::OpenRequested, window_.get(),
                     [this](const QString& path) { window_->OpenDocument(path); });
    try {
        RegisterFileAssociation(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(),
                                program.toStdString());
    } catch (const std::exception& e) {
        std::cerr << "dokrano: the file association was not written: " << e.what() << '\n';
    }
    window_->show();
    if (!file.isEmpty()) window_->OpenDocument(file);
    return true;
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
