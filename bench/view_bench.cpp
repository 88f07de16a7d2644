// The algorithm view on the real main window, offscreen, with a 5,000-object page: a typed
// key from its event to the end of the paint it causes, and a one-row wheel scroll with the
// full repaint that follows.
#include "BenchPage.h"

#include "zentrik/app/ZentrikApplication.h"
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/ui/PaintBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cstdio>
#include <fstream>

namespace {

// Counts the paints of the paint box, so a measured step is known to include one.
class TPaintCounter final : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    // A screen of 1920 x 1080 so the window can be as large as a desktop one.
    QTemporaryDir folder;
    const QString screens = folder.filePath(QStringLiteral("screens.json"));
    std::ofstream(screens.toStdString())
        << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    QApplication qt(argc, argv);
    using zk::bench::MedianMilliseconds;

    zk::TZentrikApplication app;
    app.Start();
    zk::TMainWindow& window = app.Window();
    window.setGeometry(0, 0, 1600, 1000);
    window.BlinkTimer().stop();
    app.Controller().NewProject();
    app.DB().CurrentPage()->Algorithm.Assign(zk::bench::PageRecords());
    app.Controller().RefreshViews();
    QApplication::processEvents();
    zk::TEditor& editor = app.Editor();
    zk::TPaintBox& box = window.PaintBox();
    TPaintCounter counter;
    box.installEventFilter(&counter);

    // A field in the middle of the page's first chain, scrolled into view.
    for (int i = 0; i < zk::bench::kObjects / zk::bench::kChains / 2; ++i) editor.NextObject();
    while (editor.CursorObject().Kind != zk::ObjKind::Field) editor.NextObject();
    editor.EndKey();
    QApplication::processEvents();

    counter.Paints = 0;
    const double keyMs = MedianMilliseconds(200, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&window, &press);
        QApplication::processEvents();
    });
    const int keyPaints = counter.Paints;

    const zk::TP0& buffer = app.DB().CurrentPage()->Algorithm;
    const int top = buffer.ScrollRow;
    counter.Paints = 0;
    int step = 0;
    const double scrollMs = MedianMilliseconds(200, [&] {
        // Down and up again by turns, so every step moves one row.
        const int delta = ++step % 2 ? -120 : 120;
        const QPointF at(100, 100);
        QWheelEvent wheel(at, box.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        QApplication::processEvents();
    });
    const int scrollPaints = counter.Paints;

    box.removeEventFilter(&counter);

    std::printf("page of %d objects, paint box %dx%d, rows from %d\n", zk::bench::kObjects, box.width(), box.height(),
                top);
    std::printf("key event to the end of its paint: %.2f ms (median of 200, %d paints; target <= 16 ms)\n", keyMs,
                keyPaints);
    std::printf("one-row scroll with the full repaint: %.2f ms (median of 200, %d paints; target <= 8 ms)\n", scrollMs,
                scrollPaints);
    const bool met = keyMs <= 16.0 && scrollMs <= 8.0 && keyPaints >= 200 && scrollPaints >= 200;
    return met ? 0 : 1;
}
