#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace zk::dokrano {

// The longest path a later start hands over, in UTF-8 bytes.
inline constexpr int MaxHandOverBytes = 4096;

// How long a later start may take to send its whole message before it is dropped.
inline constexpr int HandOverWaitMs = 5000;

// What a later start hands over for Argument (relative to Folder): the absolute path of an
// existing regular file that fits the hand-over. Throws std::system_error naming the path and
// why it is none.
QString HandOverPath(const QString& argument, const QString& folder);

// One Dokrano per user and program file. The first start listens on a local socket in the
// runtime folder, named from the user and the program's canonical path; a later start sends
// it a path (a little-endian 32-bit length, then UTF-8; length 0 only raises the window).
class TFirstInstance final : public QObject {
    Q_OBJECT
public:
    // A connection that has not sent its whole message after WaitMs is dropped.
    TFirstInstance(const QString& runtimeFolder, const QString& program, int waitMs = HandOverWaitMs);

    QString ServerName() const { return name_; }
    // True when this process is the first one and now listens; false when a running one took
    // File (an absolute path, or empty).
    bool Claim(const QString& file);

signals:
    void RaiseRequested();
    void OpenRequested(const QString& path);

private:
    bool HandOver(const QString& file);
    void Receive(class QLocalSocket* socket);

    QString folder_;
    QString name_;
    QLocalServer server_;
};

} // namespace zk::dokrano
