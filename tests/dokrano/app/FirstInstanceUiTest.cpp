#include "dokrano/app/FirstInstance.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>

namespace zk::dokrano {
namespace {

namespace fs = std::filesystem;

QString RuntimeFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }
QString Program() { return QFileInfo(DOKRANO_BINARY).canonicalFilePath(); }

// Runs the program until it ends, the events of this process going on meanwhile.
int RunToEnd(QProcess& process, int limitMs = 15000) {
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(process.state(), QProcess::NotRunning) << process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool Eventually(const std::function<bool()>& condition, int limitMs = 15000) {
    for (int waited = 0; !condition(); waited += 20) {
        if (waited > limitMs) return false;
        QTest::qWait(20);
    }
    return true;
}

// This process is the first instance (for the real program's socket); the program started again
// hands its argument over.
TEST(FirstInstanceTest, LaterStartsHandOverWholeAbsolutePaths) {
    TFirstInstance first(RuntimeFolder(), Program());
    ASSERT_TRUE(first.Claim(QString()));
    QSignalSpy raised(&first, &TFirstInstance::RaiseRequested);
    QSignalSpy opened(&first, &TFirstInstance::OpenRequested);

    const fs::path folder = zk::test::FreshTestFolder();
    fs::path deep = folder;
    while (deep.string().size() < 150) deep /= "a-rather-long-folder-name-for-the-hand-over";
    fs::create_directories(deep);
    zk::test::WriteFileBytes(deep / "long.dk", std::string(4, '\0'));
    zk::test::WriteFileBytes(folder / "rel.dk", std::string(4, '\0'));
    const QString longPath = QString::fromStdString((deep / "long.dk").string());
    ASSERT_GT(longPath.size(), 150);

    struct TCase {
        QStringList arguments;
        QString opened; // empty: only raised
    };
    const TCase cases[] = {
        {{longPath}, longPath},
        {{"rel.dk"}, QString::fromStdString((folder / "rel.dk").string())},
        {{}, QString()},
        {{"missing.dk"}, QString()},
        {{QString::fromStdString(folder.string())}, QString()}, // a folder is no document
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        raised.clear();
        opened.clear();
        QProcess second;
        second.setWorkingDirectory(QString::fromStdString(folder.string()));
        second.start(DOKRANO_BINARY, c.arguments);
        EXPECT_EQ(RunToEnd(second), 0);
        ASSERT_TRUE(Eventually([&] { return raised.size() == 1; }));
        if (c.opened.isEmpty()) {
            EXPECT_EQ(opened.size(), 0);
        } else {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0][0].toString(), c.opened);
        }
    }

    // A message longer than the hand-over allows is dropped unread.
    QLocalSocket socket;
    socket.connectToServer(first.ServerName());
    ASSERT_TRUE(socket.waitForConnected(3000));
    QByteArray message(4, '\0');
    qToLittleEndian<quint32>(quint32(MaxHandOverBytes + 1), message.data());
    socket.write(message + QByteArray(MaxHandOverBytes + 1, 'x'));
    ASSERT_TRUE(Eventually([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(raised.size(), 1);
    EXPECT_EQ(opened.size(), 0);
}

TEST(FirstInstanceTest, StaleSocketIsTakenOver) {
    const TFirstInstance names(RuntimeFolder(), Program());
    const QByteArray name = names.ServerName().toLocal8Bit();
    // A socket file nobody listens on, as a program that died leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(names.ServerName()));

    QProcess first;
    first.start(DOKRANO_BINARY, {});
    ASSERT_TRUE(first.waitForStarted());
    const bool listening = Eventually([&] {
        QLocalSocket probe;
        probe.connectToServer(names.ServerName());
        return probe.waitForConnected(100);
    });
    EXPECT_TRUE(listening);
    // The first start also wrote the file association for this program.
    const fs::path desktop = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "applications" / "dokrano.desktop";
    EXPECT_TRUE(Eventually([&] { return zk::test::ReadFileBytes(desktop).find("Exec=" + Program().toStdString() + " %f\n") != std::string::npos; }));
    QProcess second;
    second.start(DOKRANO_BINARY, {});
    EXPECT_EQ(RunToEnd(second), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

} // namespace
} // namespace zk::dokrano
