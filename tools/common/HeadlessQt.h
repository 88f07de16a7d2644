#pragma once
#include <QtGlobal>
#include <QString>

#include <cstdio>

namespace zk::tools {

// Readies Qt for a driver that draws without a screen, before its application object is made:
// the offscreen platform unless the caller names one, and Qt's own notes and warnings (such as
// "XDG_RUNTIME_DIR not set") kept out of the error stream, which is the driver's to say what
// failed. Qt's critical and fatal messages still go there.
inline void PrepareHeadlessQt() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

} // namespace zk::tools
