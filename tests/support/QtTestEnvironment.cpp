// The one QApplication of a test process, on the offscreen platform unless ZK_TEST_PLATFORM
// names another.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class TQtEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        // A real-window run names its platform.
        const QByteArray platform = qgetenv("ZK_TEST_PLATFORM");
        qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
        static int argc = 1;
        static char name[] = "zentrik-tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] const testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace
