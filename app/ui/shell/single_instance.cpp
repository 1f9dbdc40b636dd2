#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumograph::ui {

namespace {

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

// A message: the magic, the body's length in bytes (both big-endian 32-bit words), and
// the body, in UTF-8: the folder every path is in (ending in "/"; empty when there is no
// path), then each path relative to that folder, each of these ended by a zero byte. A
// launch with thousands of files from one folder sends each folder name once.
constexpr quint32 magic = 0x4c4d4732;         // "LMG2"
constexpr quint32 confirmation = 0x4c4d4759;  // "LMGY": the paths were taken
constexpr qint64 headerBytes = 8;
// What the paths of one message may come to in memory once made whole again: a message
// of names relative to their folder stands for longer paths. No command line comes near.
constexpr qint64 maximumPathBytes = 16 * SingleInstance::maximumBytes;

QByteArray word(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The longest folder, ending in "/", that every path of `paths` (absolute, clean) is in.
QString sharedFolder(const QStringList& paths) {
    QString folder = paths.front().left(paths.front().lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString& path : paths) {
        while (!path.startsWith(folder)) folder.truncate(folder.lastIndexOf(QLatin1Char('/'), -2) + 1);
    }
    return folder;
}

// The message for the absolute paths of `paths`; none when its body would be too long.
std::optional<QByteArray> encode(const QStringList& paths) {
    QStringList absolute;
    for (const QString& path : paths)
        if (QDir::isAbsolutePath(path) && !path.contains(QChar(0))) absolute << QDir::cleanPath(path);
    const QString folder = absolute.isEmpty() ? QString() : sharedFolder(absolute);
    QByteArray body = folder.toUtf8();
    body.append('\0');
    for (const QString& path : absolute) {
        body.append(QStringView(path).mid(folder.size()).toUtf8());
        body.append('\0');
        if (body.size() > SingleInstance::maximumBytes) return std::nullopt;
    }
    return word(magic) + word(static_cast<quint32>(body.size())) + body;
}

// The paths of a message's body; none unless it is exactly what encode() writes.
std::optional<QStringList> decode(const QByteArray& body) {
    if (body.isEmpty() || body.back() != '\0') return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(QByteArrayView(body).chopped(1));
    if (utf8.hasError()) return std::nullopt;
    const QList<QStringView> fields = QStringView(text).split(QChar(0));
    const QStringView folder = fields.front();
    if (fields.size() > 1 && (!folder.startsWith(QLatin1Char('/')) || !folder.endsWith(QLatin1Char('/'))))
        return std::nullopt;
    if (((fields.size() - 1) * folder.size() + text.size()) * qint64(sizeof(QChar)) > maximumPathBytes)
        return std::nullopt;
    QStringList paths;
    paths.reserve(fields.size() - 1);
    for (qsizetype i = 1; i < fields.size(); ++i) {
        QString path;
        path.reserve(folder.size() + fields[i].size());
        path.append(folder).append(fields[i]);
        paths << QDir::cleanPath(path);
    }
    return paths;
}

// Whether the launch at the other end of `socket` still waits for the answer: it has
// neither hung up nor sent anything after its message.
bool peerWaits(QLocalSocket& socket) {
    if (socket.state() != QLocalSocket::ConnectedState || socket.bytesAvailable() > 0) return false;
    char byte = 0;
    const ssize_t peeked =
        ::recv(static_cast<int>(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

namespace {

// XDG_RUNTIME_DIR, when it is a folder of the user's closed to others.
std::optional<QString> runtimeFolder(bool) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) return QDir::cleanPath(runtime);
    return std::nullopt;
}

// "lumograph-<uid>" in the temporary folder, when it is a folder of the user's; with
// `make`, made (or closed again) as ownFolder() does.
std::optional<QString> temporaryFolder(bool make) {
    const QString path = QDir::tempPath() + QStringLiteral("/lumograph-") + QString::number(::geteuid());
    if (make) return ownFolder(path);
    if (isPrivateFolder(path)) return path;
    return std::nullopt;
}

// "lumograph/Sockets" in the user's own cache folder, where nobody else can make it.
std::optional<QString> cacheFolder(bool make) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return std::nullopt;
    const QString ours = cache + QStringLiteral("/lumograph");
    if (make) {
        ::mkdir(QFile::encodeName(cache).constData(), 0700);
        ::mkdir(QFile::encodeName(ours).constData(), 0700);
    }
    if (!closedToOthers(ours)) return std::nullopt;
    const QString sockets = ours + QStringLiteral("/Sockets");
    if (make) return ownFolder(sockets);
    if (isPrivateFolder(sockets)) return sockets;
    return std::nullopt;
}

// The folders a running copy may listen in, in the order it tries them.
using FolderOf = std::optional<QString> (*)(bool make);
constexpr FolderOf socketFolders[] = {runtimeFolder, temporaryFolder, cacheFolder};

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
    if (std::optional<QString> runtime = runtimeFolder(false)) return runtime;
    if (std::optional<QString> temporary = temporaryFolder(true)) return temporary;
    // Anyone may make that name in the temporary folder, and another user did: the user's
    // own cache folder, where nobody else can.
    return cacheFolder(true);
}

std::optional<QString> SingleInstance::serverName(const QString& storageRoot) {
    const std::optional<QString> folder = socketFolder();
    if (!folder) return std::nullopt;
    return nameIn(*folder, storageRoot);
}

QStringList SingleInstance::serverNames(const QString& storageRoot) {
    QStringList names;
    for (const FolderOf folderOf : socketFolders) {
        const std::optional<QString> folder = folderOf(false);
        if (!folder) continue;
        if (std::optional<QString> name = nameIn(*folder, storageRoot); name && !names.contains(*name)) names << *name;
    }
    return names;
}

bool SingleInstance::forward(const QString& name, const QStringList& paths, QDeadlineTimer deadline) {
    if (deadline.hasExpired()) return false;
    const std::optional<QByteArray> message = encode(paths);
    if (!message) return false;
    QLocalSocket socket;
    QEventLoop loop;
    std::optional<bool> confirmed;
    QByteArray answer;
    const auto end = [&](bool value) {
        if (confirmed) return;
        confirmed = value;
        loop.quit();
    };
    const auto read = [&] {
        // A connection that never came has nothing to read.
        if (!socket.isReadable()) return;
        answer += socket.read(4 - answer.size());
        if (answer.size() == 4) end(answer == word(confirmation));
    };
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        if (!peerIsThisUser(socket)) return end(false);
        socket.write(*message);
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, read);
    // The copy hung up: an answer it wrote first still counts.
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
        read();
        end(false);
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        read();
        end(false);
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { end(false); });
    if (!deadline.isForever()) timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    socket.connectToServer(name);
    // A quit ends this loop too (or keeps it from running).
    if (!confirmed) loop.exec();
    QObject::disconnect(&socket, nullptr, &loop, nullptr);
    bool taken = confirmed.value_or(false);
    // An answer that came with the deadline, or the quit, still counts.
    if (!confirmed && socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(0)) {
        answer += socket.read(4 - answer.size());
        taken = answer == word(confirmation);
    }
    // Hanging up unanswered tells the copy that this launch takes its files back.
    socket.abort();
    return taken;
}

struct SingleInstance::Incoming {
    QByteArray body;
    qint64 length = -1;  // the body's, once the header is in
    qint64 reserved = 0;
    bool read = false;   // the whole message: nothing more is taken from this launch
};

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

bool SingleInstance::listenFor(const QString& storageRoot) {
    for (const FolderOf folderOf : socketFolders) {
        const std::optional<QString> folder = folderOf(true);
        if (!folder) continue;
        if (std::optional<QString> name = nameIn(*folder, storageRoot); name && listen(*name)) return true;
    }
    return false;
}

QString SingleInstance::name() const { return server_->isListening() ? server_->fullServerName() : QString(); }

void SingleInstance::close() {
    server_->close();
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) socket->abort();
}

void SingleInstance::setAccepting(std::function<bool()> accepting) { accepting_ = std::move(accepting); }

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto incoming = std::make_shared<Incoming>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, incoming] { receive(*socket, *incoming); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, incoming] {
            reserved_ -= std::exchange(incoming->reserved, 0);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) receive(*socket, *incoming);
    }
}

void SingleInstance::receive(QLocalSocket& socket, Incoming& incoming) {
    if (incoming.read) return;
    if (incoming.length < 0) {
        if (socket.bytesAvailable() < headerBytes) return;
        const QByteArray header = socket.read(headerBytes);
        const qint64 length = qFromBigEndian<quint32>(header.constData() + 4);
        // Two messages as long as they may be at the same time, no more.
        if (qFromBigEndian<quint32>(header.constData()) != magic || length > maximumBytes ||
            reserved_ + length > 2 * maximumBytes) {
            socket.abort();
            return;
        }
        incoming.length = length;
        incoming.reserved = length;
        reserved_ += length;
    }
    incoming.body += socket.read(incoming.length - incoming.body.size());
    if (incoming.body.size() < incoming.length) return;
    incoming.read = true;
    reserved_ -= std::exchange(incoming.reserved, 0);
    const QByteArray body = std::exchange(incoming.body, QByteArray());
    // The launch waits for the answer; one that hung up has given up, and opens its files
    // itself or says they were not added.
    const std::optional<QStringList> paths = peerWaits(socket) ? decode(body) : std::nullopt;
    if (!paths || (accepting_ && !accepting_())) {
        socket.abort();
        return;
    }
    Q_EMIT activated(*paths);
    socket.write(word(confirmation));
    socket.disconnectFromServer();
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
