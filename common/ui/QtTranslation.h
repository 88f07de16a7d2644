#pragma once
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace zk {

// Qt's own texts (the standard buttons of message boxes, the file and print dialogs) in
// Russian while the interface is Russian, from the translations Qt ships.
class TQtTranslation {
public:
    void SetLanguage(char letter) {
        const bool russian = letter == 'R';
        if (russian == installed_) return;
        if (!russian) {
            QCoreApplication::removeTranslator(&translator_);
            installed_ = false;
            return;
        }
        if (translator_.isEmpty() &&
            !translator_.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return;
        installed_ = QCoreApplication::installTranslator(&translator_);
    }

private:
    QTranslator translator_;
    bool installed_ = false;
};

} // namespace zk
