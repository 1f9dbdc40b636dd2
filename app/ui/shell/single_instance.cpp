#include "single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumograph::ui {

namespace {

constexpr quint32 magic = 0x4c4d4731;  // "LMG1"

// A directory of the user's that nobody else may enter or write to (not a link to one).
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    return QDir::isAbsolutePath(path) && ::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// `path` as a private folder of the user's: made with mode 0700, or an earlier one of the
// user's closed again; none when the name is taken by anyone else, or by a link.
std::optional<QString> ownFolder(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    ::mkdir(local.constData(), 0700);
    struct stat info {};
    if (::lstat(local.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        ::chmod(local.constData(), 0700);
    if (isPrivateFolder(path)) return path;
    return std::nullopt;
}

// Whether nobody but the user (and the system) can put or replace anything at `path`:
// it and every folder above it belong to the user or to root, and none can be written by
// others unless it is sticky (as /tmp is).
bool closedToOthers(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return false;
    for (QString at = QDir::cleanPath(path);; at = QFileInfo(at).path()) {
        struct stat info {};
        if (::stat(QFile::encodeName(at).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
        if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0) return false;
        if (at == QLatin1String("/")) return true;
    }
}

// Whether the other end of a connected socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &length) == 0 &&
           credentials.uid == ::geteuid();
}

// A message as forward() writes it with QDataStream: the magic, the number of paths, and
// each path as its length in bytes and its UTF-16 units, all big-endian (a length of
// 0xFFFFFFFF is a null string). Read by hand, so that no count in the message sizes
// anything beyond the bytes that came; none unless the message is exactly that.
std::optional<QStringList> decode(const QByteArray& message) {
    qsizetype at = 0;
    const auto word = [&](quint32& value) {
        if (message.size() - at < 4) return false;
        value = qFromBigEndian<quint32>(message.constData() + at);
        at += 4;
        return true;
    };
    quint32 header = 0;
    quint32 count = 0;
    if (!word(header) || header != magic || !word(count)) return std::nullopt;
    if (count > (message.size() - at) / 4) return std::nullopt;  // each path has its 4-byte length
    QStringList paths;
    paths.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 bytes = 0;
        if (!word(bytes)) return std::nullopt;
        if (bytes == 0xFFFFFFFF) {
            paths.append(QString());
            continue;
        }
        if (bytes % 2 != 0 || bytes > message.size() - at) return std::nullopt;
        QString path(bytes / 2, Qt::Uninitialized);
        qFromBigEndian<char16_t>(message.constData() + at, bytes / 2, path.data());
        at += bytes;
        paths.append(path);
    }
    if (at != message.size()) return std::nullopt;
    return paths;
}

}  // namespace

namespace {

// "lumograph-<uid>" in the temporary folder, when it is a folder of the user's.
std::optional<QString> temporaryFolder() {
    return ownFolder(QDir::tempPath() + QStringLiteral("/lumograph-") + QString::number(::geteuid()));
}

// "lumograph/Sockets" in the user's own cache folder, where nobody else can make it.
std::optional<QString> cacheFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return std::nullopt;
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    const QString ours = cache + QStringLiteral("/lumograph");
    ::mkdir(QFile::encodeName(ours).constData(), 0700);
    if (!closedToOthers(ours)) return std::nullopt;
    return ownFolder(ours + QStringLiteral("/Sockets"));
}

// The socket's path in `folder`; none when it would not fit the kernel's address.
std::optional<QString> nameIn(const QString& folder, const QString& storageRoot) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(storageRoot).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = folder + QStringLiteral("/lumograph-") + QString::fromLatin1(hash);
    // The ending zero included.
    if (QFile::encodeName(name).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) return std::nullopt;
    return name;
}

}  // namespace

std::optional<QString> SingleInstance::socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) return QDir::cleanPath(runtime);
    if (std::optional<QString> temporary = temporaryFolder()) return temporary;
    // Anyone may make that name in the temporary folder, and another user did: the user's
    // own cache folder, where nobody else can.
    return cacheFolder();
}

std::optional<QString> SingleInstance::serverName(const QString& storageRoot) {
    const std::optional<QString> folder = socketFolder();
    if (!folder) return std::nullopt;
    return nameIn(*folder, storageRoot);
}

QStringList SingleInstance::serverNames(const std::optional<QString>& ownName, const QString& storageRoot) {
    QStringList names;
    if (ownName) names << *ownName;
    if (isPrivateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"))) return names;
    if (std::optional<QString> folder = cacheFolder()) {
        if (std::optional<QString> name = nameIn(*folder, storageRoot); name && !names.contains(*name)) names << *name;
    }
    return names;
}

bool SingleInstance::forward(const QString& name, const QStringList& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << magic << paths;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

bool SingleInstance::listen(const QString& name) {
    if (server_->listen(name)) return true;
    // A socket file left by a copy that crashed: nobody answers on it, so it can go.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumBytes) socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > maximumBytes) return;
            const std::optional<QStringList> paths = decode(*buffer);
            if (!paths) return;
            QStringList accepted;
            for (const QString& path : *paths)
                if (QDir::isAbsolutePath(path) && !path.contains(QChar(0))) accepted << QDir::cleanPath(path);
            Q_EMIT activated(accepted);
        });
    }
}

QStringList SingleInstance::pathsFromArguments(const QStringList& arguments, const QString& workingFolder) {
    QStringList paths;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) continue;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"))) paths << QDir::cleanPath(url.toLocalFile());
            continue;
        }
        const QUrl url(argument);
        if (url.isValid() && url.scheme().size() > 1 && !QFileInfo(argument).exists()) continue;  // not a file
        paths << QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
    }
    return paths;
}

}  // namespace lumograph::ui
