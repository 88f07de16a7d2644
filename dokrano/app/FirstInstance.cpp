#include "FirstInstance.h"

#include "common/FileRead.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zk::dokrano {

namespace {

constexpr int ConnectWaitMs = 1000;
constexpr int TransferWaitMs = 3000;

bool IsHandOverFile(const QFileInfo& file) {
    return file.isAbsolute() && file.isFile() && file.absoluteFilePath().toUtf8().size() <= MaxHandOverBytes;
}

} // namespace

QString HandOverPath(const QString& argument, const QString& folder) {
    if (argument.isEmpty()) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "\"\"");
    const QString path = QDir(folder).absoluteFilePath(argument);
    const std::string name = path.toStdString();
    if (path.toUtf8().size() > MaxHandOverBytes)
        throw std::system_error(std::make_error_code(std::errc::filename_too_long), name);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    if (error) throw std::system_error(error, name);
    if (std::filesystem::is_directory(status)) throw std::system_error(std::make_error_code(std::errc::is_a_directory), name);
    if (!std::filesystem::is_regular_file(status)) throw std::system_error(TInputFileError::NotRegular, name);
    return QDir::cleanPath(path);
}

TFirstInstance::TFirstInstance(const QString& runtimeFolder, const QString& program, int waitMs) : folder_(runtimeFolder) {
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + program.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    name_ = QDir(runtimeFolder).filePath(QStringLiteral("dokrano-") + QString::fromLatin1(hash));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this, waitMs] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Receive(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // A later start sends at once; a connection still open after the wait holds a
            // descriptor for nothing.
            QTimer::singleShot(waitMs, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            Receive(socket);
        }
    });
}

bool TFirstInstance::Claim(const QString& file) {
    QDir().mkpath(folder_);
    // Two starts at once must not both take the socket over.
    QLockFile lock(name_ + QStringLiteral(".lock"));
    lock.tryLock(TransferWaitMs);
    if (HandOver(file)) return false;
    // Nobody answers: a socket left by a program that died is removed.
    QLocalServer::removeServer(name_);
    if (!server_.listen(name_)) qWarning("Dokrano: cannot listen on %s: %s", qPrintable(name_), qPrintable(server_.errorString()));
    return true;
}

bool TFirstInstance::HandOver(const QString& file) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(ConnectWaitMs)) return false;
    const QByteArray path = file.toUtf8();
    QByteArray message(4, '\0');
    qToLittleEndian<quint32>(quint32(path.size()), message.data());
    socket.write(message + path);
    socket.waitForBytesWritten(TransferWaitMs);
    // The first instance closes the connection once it has the message.
    if (socket.state() == QLocalSocket::ConnectedState) socket.waitForDisconnected(TransferWaitMs);
    return true;
}

void TFirstInstance::Receive(QLocalSocket* socket) {
    if (socket->bytesAvailable() < 4) return;
    const QByteArray head = socket->peek(4);
    const quint32 length = qFromLittleEndian<quint32>(head.constData());
    if (length > quint32(MaxHandOverBytes)) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(length)) return;
    socket->read(4);
    const QString path = QString::fromUtf8(socket->read(length));
    socket->disconnectFromServer();
    emit RaiseRequested();
    if (!path.isEmpty() && IsHandOverFile(QFileInfo(path))) emit OpenRequested(QDir::cleanPath(path));
}

} // namespace zk::dokrano
