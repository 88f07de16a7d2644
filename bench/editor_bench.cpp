// The algorithm editor on a 5,000-object page: a typed character with the paint of the
// 1600 x 1000 view into an image (no web work), and an insert, a delete and a move that
// keep the branch web in step.
#include "BenchEditor.h"
#include "BenchPage.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    using zk::bench::MedianMilliseconds;

    QImage image(1600, 1000, QImage::Format_RGB32);
    zk::bench::TBenchEditor bench(zk::bench::PageRecords(), image);
    zk::TEditor& editor = bench.editor;
    bench.CursorToMiddle(zk::bench::kObjects, zk::bench::kChains);

    const double keyMs = MedianMilliseconds(200, [&] {
        editor.KeyPress('x');
        image.fill(Qt::white);
        QPainter painter(&image);
        zk::TQtCanvas canvas(painter, image.rect());
        editor.PaintOn(canvas);
    });
    editor.CommitEdit(false);

    int step = 0;
    const double insertMs = MedianMilliseconds(50, [&] { editor.InsertField(); });
    const double deleteMs = MedianMilliseconds(50, [&] { editor.DeleteSelected(); });
    const double moveMs = MedianMilliseconds(50, [&] { editor.MoveSelection(++step % 2 ? 1 : -1, 0); });

    std::printf("page of %d objects, cursor on row %d, %dx%d image\n", zk::bench::kObjects, editor.CursorObject().Row,
                image.width(), image.height());
    std::printf("keystroke with paint: %.2f ms (median of 200; target <= 16 ms)\n", keyMs);
    std::printf("insert with the web: %.2f ms, delete: %.2f ms, move: %.2f ms (medians of 50; target <= 50 ms)\n",
                insertMs, deleteMs, moveMs);
    const bool met = keyMs <= 16.0 && insertMs <= 50.0 && deleteMs <= 50.0 && moveMs <= 50.0;
    return met ? 0 : 1;
}
