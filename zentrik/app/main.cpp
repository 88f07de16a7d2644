#include "zentrik/workspace/MessageContext.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    zk::TMessageContext messages;
    zk::TMessageScope scope(messages);
    QMainWindow window;
    window.setWindowTitle("Zentrik");
    window.statusBar();
    window.resize(800, 600);
    window.show();
    return app.exec();
}
