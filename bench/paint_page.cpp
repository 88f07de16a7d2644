// Paints a 5,000-object page, scrolled to its middle, into a 1600 x 1000 image as the
// window does, and reports the time of one paint; also the walk alone (records decoded,
// nothing drawn).
#include "BenchPage.h"

#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"
#include "zentrik/workspace/PageView.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>


int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    zk::TDB db;
    zk::TPg& pg = db.NewPage(0);
    pg.Algorithm.Assign(zk::bench::PageRecords());
    zk::TDefaultColors settings;
    zk::TWPage page(settings);
    zk::TAlgorithmView view(db, page);
    QImage image(1600, 1000, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        zk::TQtCanvas canvas(painter, image.rect());
        page.SetSize(image.width(), image.height(), canvas);
    }
    pg.Algorithm.ScrollRow = zk::bench::kObjects / zk::bench::kChains / 2;

    auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        zk::TQtCanvas canvas(painter, image.rect());
        view.Paint(canvas);
    };
    paint();
    const double paintMs = zk::bench::MedianMilliseconds(200, paint);

    view.RecordHook = [](const zk::TPObj&, zk::TWObj&) { return true; };
    const double walkMs = zk::bench::MedianMilliseconds(200, paint);

    std::printf("page of %d objects, %d rows high, scrolled to row %d, %dx%d image\n", zk::bench::kObjects, page.HighestRow,
                pg.Algorithm.ScrollRow, image.width(), image.height());
    std::printf("paint: %.2f ms (median of 200; target <= 8 ms)\n", paintMs);
    std::printf("walk without drawing: %.2f ms\n", walkMs);
    return paintMs <= 8.0 ? 0 : 1;
}
