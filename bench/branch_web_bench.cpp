// The branch web's cost as a page grows: one Enter in the algorithm editor (an inserted
// field, with the web built before and updated after) and a zentrik-compile run, on pages
// from 1,000 to 85,000 objects of which a fifth are arrows. Both should grow in step
// with the page; an Enter should stay within 50 ms at 85,000 objects.
// usage: branch-web-bench ZENTRIK_COMPILE WORKDIR
#include "BenchEditor.h"
#include "BenchPage.h"

#include "zentrik/workspace/DB.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {1000, 2000, 5000, 10000, 20000, 40000, 85000};
constexpr double kEnterTargetMs = 50.0;

// The processor time (user and system) of the children so far, in milliseconds.
double ChildrenMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The least processor time of Runs compiles of Page, in milliseconds; exits when one fails.
double CompileMilliseconds(const std::string& compiler, const fs::path& page, int runs) {
    const std::string command = "'" + compiler + "' '" + page.string() + "' --chip ATMega128 --output-type 0 >/dev/null";
    double best = 1e12;
    for (int i = 0; i < runs; ++i) {
        const double start = ChildrenMilliseconds();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "branch-web-bench: failed: %s\n", command.c_str());
            std::exit(1);
        }
        best = std::min(best, ChildrenMilliseconds() - start);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: branch-web-bench ZENTRIK_COMPILE WORKDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::string compiler = argv[1];
    const fs::path work = argv[2];
    fs::create_directories(work);

    std::printf("%8s %8s %12s %12s %14s\n", "objects", "arrows", "Enter ms", "compile ms", "compile us/obj");
    double lastEnterMs = 0;
    for (const int size : kSizes) {
        const std::vector<uint8_t> records = zk::bench::BranchPageRecords(size);
        zk::TPg pg;
        pg.Algorithm.Assign(records);
        pg.FileName = (work / ("web" + std::to_string(size) + ".alp")).string();
        pg.SaveToFile(zk::TDB::kDefaultVersionText);
        const int objects = (size / zk::bench::kChains / 10) * 10 * zk::bench::kChains + zk::bench::kChains;

        QImage image(1600, 1000, QImage::Format_RGB32);
        zk::bench::TBenchEditor bench(records, image);
        bench.CursorToMiddle(objects, zk::bench::kChains);
        lastEnterMs = zk::bench::MedianMilliseconds(7, [&] { bench.editor.EnterKey(); });
        const double compileMs = CompileMilliseconds(compiler, pg.FileName, 3);
        std::printf("%8d %8d %12.2f %12.1f %14.2f\n", objects, objects / 5, lastEnterMs, compileMs,
                    compileMs * 1e3 / objects);
        std::fflush(stdout);
    }
    std::printf("Enter at the largest page: %.2f ms (target <= %.0f ms)\n", lastEnterMs, kEnterTargetMs);
    return lastEnterMs <= kEnterTargetMs ? 0 : 1;
}
