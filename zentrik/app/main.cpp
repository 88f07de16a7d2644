#include "ZentrikApplication.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    zk::TZentrikApplication zentrik;
    zentrik.Start();
    return qt.exec();
}
