// Paints a 5,000-object page, scrolled to its middle, into a 1600 x 1000 image as the
// window does, and reports the time of one paint; also the walk alone (records decoded,
// nothing drawn).
#include "zentrik/workspace/DB.h"
#include "zentrik/workspace/Obj.h"
#include "zentrik/workspace/PageView.h"
#include "zentrik/workspace/ui/QtCanvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kChains = 8;
constexpr int kObjects = 5000;

// Eight chains side by side, ten columns apart, each a repeating run of a field, a
// condition with its vector, a macro field, a jump and a label.
std::vector<uint8_t> PageRecords() {
    std::vector<uint8_t> records;
    zk::TEObj object(nullptr);
    auto add = [&](char kind, const std::string& text, std::vector<int8_t> vector, uint16_t flags, int column) {
        object = zk::TEObj(nullptr);
        object.Kind = kind;
        object.Column = column;
        object.Text = kind == zk::ObjKind::Jump ? std::string() : text;
        object.Link = kind == zk::ObjKind::Condition || kind == zk::ObjKind::Jump ? "Loop" : "";
        object.Vector = std::move(vector);
        object.Flags = flags;
        const std::vector<uint8_t> bytes = object.Encode();
        records.insert(records.end(), bytes.begin(), bytes.end());
    };
    const int perChain = kObjects / kChains;
    for (int chain = 0; chain < kChains; ++chain) {
        const int column = 4 + 10 * chain;
        add(zk::ObjKind::Vertex, "Begin", {}, 0, column);
        for (int i = 1; i < perChain; ++i) {
            switch (i % 5) {
            case 0: add(zk::ObjKind::Field, "r16->PORTB", {}, i % 40 == 0 ? zk::ObjFlag::StopPoint : 0, column); break;
            case 1: add(zk::ObjKind::Condition, "r16=0", {4, 1}, 0, column); break;
            case 2: add(zk::ObjKind::Field, "Inc r17", {}, zk::ObjFlag::Macro, column); break;
            case 3: add(zk::ObjKind::Jump, "", {2, 2}, 0, column); break;
            case 4: add(zk::ObjKind::Label, "Loop", {}, 0, column); break;
            }
        }
    }
    return records;
}

template <typename F>
double MedianMilliseconds(int runs, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    zk::TDB db;
    zk::TPg& pg = db.NewPage(0);
    pg.Algorithm.Assign(PageRecords());
    zk::TDefaultColors settings;
    zk::TWPage page(settings);
    zk::TAlgorithmView view(db, page);
    QImage image(1600, 1000, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        zk::TQtCanvas canvas(painter, image.rect());
        page.SetSize(image.width(), image.height(), canvas);
    }
    pg.Algorithm.ScrollRow = kObjects / kChains / 2;

    auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        zk::TQtCanvas canvas(painter, image.rect());
        view.Paint(canvas);
    };
    paint();
    const double paintMs = MedianMilliseconds(200, paint);

    view.RecordHook = [](const zk::TPObj&, zk::TWObj&) { return true; };
    const double walkMs = MedianMilliseconds(200, paint);

    std::printf("page of %d objects, %d rows high, scrolled to row %d, %dx%d image\n", kObjects, page.HighestRow,
                pg.Algorithm.ScrollRow, image.width(), image.height());
    std::printf("paint: %.2f ms (median of 200; target <= 8 ms)\n", paintMs);
    std::printf("walk without drawing: %.2f ms\n", walkMs);
    return paintMs <= 8.0 ? 0 : 1;
}
