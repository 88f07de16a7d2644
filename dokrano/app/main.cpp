#include "DokranoApplication.h"
#include "common/ui/QtTranslation.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const std::optional<int> code = zk::dokrano::RunToolCommand(argc, argv)) return *code;
    QApplication qt(argc, argv);
    // Dokrano speaks only Russian.
    zk::TQtTranslation qtTexts;
    qtTexts.SetLanguage('R');
    zk::dokrano::TDokranoApplication dokrano;
    if (const std::optional<int> code = dokrano.Start(qt.arguments())) return *code;
    return qt.exec();
}
