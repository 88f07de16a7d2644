#include "DokranoApplication.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const std::optional<int> code = zk::dokrano::RunToolCommand(argc, argv)) return *code;
    QApplication qt(argc, argv);
    zk::dokrano::TDokranoApplication dokrano;
    if (const std::optional<int> code = dokrano.Start(qt.arguments())) return *code;
    return qt.exec();
}
