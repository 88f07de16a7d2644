// The one QApplication of a test process, on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class TQtEnvironment final : public testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
