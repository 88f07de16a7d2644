// ee-pictures: draws EE0.bmp .. EE3.bmp, the operation sequences of an EEPROM write for the
// project options: n = 2 with the global interrupt locked plus 1 when EEWE is awaited
// before the write rather than after it.
// usage: ee-pictures FOLDER
#include "common/FileWrite.h"
#include "tools/common/HeadlessQt.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TStep {
    const char* Text;
    QColor Fill;
};

QImage Draw(bool lock, bool before) {
    const QColor wait(255, 236, 180), data(210, 230, 255), strobe(200, 240, 200), flag(255, 210, 210);
    std::vector<TStep> steps;
    if (before) steps.push_back({"wait until EEWE = 0", wait});
    steps.push_back({"address -> EEAR", data});
    steps.push_back({"data -> EEDR", data});
    if (lock) steps.push_back({"0 -> I   (CLI)", flag});
    steps.push_back({"1 -> EEMWE", strobe});
    steps.push_back({"1 -> EEWE", strobe});
    if (lock) steps.push_back({"1 -> I   (SEI)", flag});
    if (!before) steps.push_back({"wait until EEWE = 0", wait});

    const int width = 240, boxHeight = 22, gap = 10, top = 6;
    QImage image(width, top * 2 + static_cast<int>(steps.size()) * (boxHeight + gap) - gap, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    int y = top;
    for (size_t i = 0; i < steps.size(); ++i) {
        const QRect box(20, y, width - 40, boxHeight);
        painter.setPen(Qt::black);
        painter.setBrush(steps[i].Fill);
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, QString::fromLatin1(steps[i].Text));
        if (i + 1 < steps.size()) {
            const int x = width / 2, from = y + boxHeight, to = y + boxHeight + gap;
            painter.drawLine(x, from, x, to - 1);
            painter.setBrush(Qt::black);
            painter.drawPolygon(QPolygon({QPoint(x - 3, to - 4), QPoint(x + 3, to - 4), QPoint(x, to - 1)}));
        }
        y += boxHeight + gap;
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ee-pictures FOLDER\n");
        return 2;
    }
    zk::tools::PrepareHeadlessQt();
    QGuiApplication app(argc, argv);
    for (int n = 0; n < 4; ++n) {
        const std::filesystem::path file = std::filesystem::path(argv[1]) / ("EE" + std::to_string(n) + ".bmp");
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        try {
            if (!Draw(n >= 2, n % 2 == 1).save(&buffer, "BMP")) throw std::runtime_error("no BMP");
            zk::WriteFileReplacing(file, std::string_view(bmp.constData(), static_cast<size_t>(bmp.size())));
        } catch (const std::exception&) {
            std::fprintf(stderr, "ee-pictures: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
