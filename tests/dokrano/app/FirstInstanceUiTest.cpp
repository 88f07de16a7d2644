#include "ScriptUi.h"
#include "dokrano/DkFile.h"
#include "dokrano/app/DokranoApplication.h"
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
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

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
    ASSERT_EQ(::mkfifo((folder / "fifo.dk").c_str(), 0600), 0);
    const QString longPath = QString::fromStdString((deep / "long.dk").string());
    ASSERT_GT(longPath.size(), 150);
    const QString tooLong(MaxHandOverBytes, 'x');
    auto named = [&](const std::string& name) { return folder.string() + "/" + name + ": "; };
    auto reason = [](std::errc error) { return std::make_error_code(error).message(); };

    struct TCase {
        QStringList arguments;
        QString opened; // empty: only raised
        std::string error; // what the later start says; it then fails
    };
    const TCase cases[] = {
        {{longPath}, longPath, ""},
        {{"rel.dk"}, QString::fromStdString((folder / "rel.dk").string()), ""},
        {{}, QString(), ""},
        {{"missing.dk"}, QString(), named("missing.dk") + reason(std::errc::no_such_file_or_directory)},
        {{QString::fromStdString(folder.string())}, QString(), folder.string() + ": " + reason(std::errc::is_a_directory)},
        {{"fifo.dk"}, QString(), named("fifo.dk") + "not a regular file"},
        {{"/dev/null"}, QString(), "/dev/null: not a regular file"},
        {{tooLong}, QString(), named(tooLong.toStdString()) + reason(std::errc::filename_too_long)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').left(200).toStdString());
        raised.clear();
        opened.clear();
        QProcess second;
        second.setWorkingDirectory(QString::fromStdString(folder.string()));
        second.start(DOKRANO_BINARY, c.arguments);
        EXPECT_EQ(RunToEnd(second), c.error.empty() ? 0 : 1);
        EXPECT_EQ(second.readAllStandardError().toStdString(), c.error.empty() ? "" : "dokrano: " + c.error + "\n");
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

// A connection that never sends its whole message is not kept open.
TEST(FirstInstanceTest, SilentConnectionIsDropped) {
    TFirstInstance first(RuntimeFolder(), QStringLiteral("/silent/dokrano"), 50);
    ASSERT_TRUE(first.Claim(QString()));
    QSignalSpy raised(&first, &TFirstInstance::RaiseRequested);
    for (const QByteArray& sent : {QByteArray(), QByteArray("\x05\x00", 2)}) {
        QLocalSocket socket;
        socket.connectToServer(first.ServerName());
        ASSERT_TRUE(socket.waitForConnected(3000));
        socket.write(sent);
        socket.flush();
        EXPECT_TRUE(Eventually([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    }
    EXPECT_EQ(raised.size(), 0);
}

// A burst of later starts naming damaged documents: their boxes come one after another, never
// one inside another; an open document named again keeps its edit.
TEST(FirstInstanceTest, HandOversWaitTheirTurn) {
    const fs::path folder = zk::test::FreshTestFolder();
    TDocumentTree tree;
    TDocumentItem item;
    item.Title = "A";
    tree.Insert({}, 0, item);
    SaveToFile(tree, folder / "doc.dk");
    test::TScriptUi ui;
    TDokranoApplication application(&ui);
    ASSERT_EQ(application.Start({"dokrano", QString::fromStdString((folder / "doc.dk").string())}), std::nullopt);
    TMainForm& main = application.Window();
    ASSERT_EQ(main.Documents().size(), 1);
    TForm1& form = *main.Documents()[0];
    form.NextAction->trigger();
    form.Editor().insertPlainText("AAA");
    main.CreateDocument("other");

    int depth = 0, deepest = 0;
    ui.WhileError = [&] {
        deepest = std::max(deepest, ++depth);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        --depth;
    };
    constexpr int Damaged = 20;
    QStringList files;
    for (int i = 0; i < Damaged; ++i) {
        const fs::path file = folder / ("bad" + std::to_string(i) + ".dk");
        zk::test::WriteFileBytes(file, "\x02");
        files << QString::fromStdString(file.string()) << QString::fromStdString(file.string());
    }
    files << QString::fromStdString((folder / "doc.dk").string());
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (const QString& file : files) {
        auto& socket = *sockets.emplace_back(std::make_unique<QLocalSocket>());
        socket.connectToServer(application.Instance().ServerName());
        ASSERT_TRUE(socket.waitForConnected(3000));
        const QByteArray path = file.toUtf8();
        QByteArray message(4, '\0');
        qToLittleEndian<quint32>(quint32(path.size()), message.data());
        socket.write(message + path);
        socket.flush();
    }
    ASSERT_TRUE(Eventually([&] { return ui.Log.size() >= Damaged && main.ActiveDocument() == &form; }));
    EXPECT_EQ(deepest, 1);
    ui.Log.removeDuplicates();
    EXPECT_EQ(ui.Log.size(), Damaged);
    EXPECT_EQ(main.Documents().size(), 2);
    EXPECT_EQ(form.Editor().toPlainText(), "AAA");
    EXPECT_TRUE(form.Modified());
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
