// Each test process runs in its own home: settings, documents, runtime and data folders are
// fresh, so no test touches the user's or another process's. Widgets are offscreen.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("dkh" + std::to_string(::getpid()));
    fs::remove_all(home);
    for (const char* sub : {"config", "data", "run", "Documents"}) fs::create_directories(home / sub);
    ::chmod((home / "run").c_str(), 0700);
    qputenv("HOME", home.c_str());
    qputenv("XDG_CONFIG_HOME", (home / "config").c_str());
    qputenv("XDG_DATA_HOME", (home / "data").c_str());
    qputenv("XDG_RUNTIME_DIR", (home / "run").c_str());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int code = 0;
    {
        QApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return code;
}
