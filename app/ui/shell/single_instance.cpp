#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <fcntl.h>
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
bool peerIsThisUser(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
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

// Whether the launch at the other end of `descriptor` still waits for the answer: it
// has neither hung up, nor given up (see forward()), nor sent anything after its message.
bool peerWaits(int descriptor) {
    char byte = 0;
    const ssize_t peeked = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Writes the confirmation to the launch at `descriptor`, straight to the kernel; false
// when the launch has given up (it shut its end) or gone.
bool confirm(int descriptor) {
    const QByteArray answer = word(confirmation);
    for (;;) {
        const ssize_t sent = ::send(descriptor, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        return sent == answer.size();
    }
}

// The kernel's address of the socket at `path`; none when the path does not fit.
std::optional<sockaddr_un> addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path)) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// Whether a copy listens at `address`: it lets a connection in, or would once it accepts
// those already waiting (a copy that is paused or busy).
bool answers(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool answered =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(probe);
    return answered;
}

// A socket listening at `address`, its file for the user only; -1, errno kept, when it
// cannot be made.
int listeningSocket(const sockaddr_un& address) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    // The file bind() makes takes the socket's mode, less the umask: for the user only from
    // the start, whatever the umask.
    ::fchmod(descriptor, S_IRUSR | S_IWUSR);
    // As many as QLocalServer lets wait.
    constexpr int backlog = 50;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    if (::listen(descriptor, backlog) != 0) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(address.sun_path);
        errno = error;
        return -1;
    }
    return descriptor;
}

// The device and inode of the file at `path`, when there is one.
std::optional<std::pair<quint64, quint64>> fileIdentity(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) return std::nullopt;
    return std::pair<quint64, quint64>(info.st_dev, info.st_ino);
}

int openSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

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
    bool written = false;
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
        if (!peerIsThisUser(int(socket.socketDescriptor()))) return end(false);
        socket.write(*message);
        written = true;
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
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { loop.quit(); });
    if (!deadline.isForever()) timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    socket.connectToServer(name);
    // A quit ends this loop too (or keeps it from running).
    if (!confirmed) loop.exec();
    QObject::disconnect(&socket, nullptr, &loop, nullptr);
    // The deadline passed, or a quit came: this launch gives up, unless the copy's
    // confirmation is in already. Shutting the connection both ways first settles which:
    // the kernel queues a write the copy made before the shutdown for reading here, and
    // fails one after it, and a copy takes the paths only once its write went through
    // (take()). So a confirmation the copy sent is read, Qt having seen it yet or not,
    // and the copy takes nothing this launch then says it did not hand over. The shutdown
    // also tells a copy still reading the message that this launch has gone.
    if (!confirmed) {
        if (written && socket.state() == QLocalSocket::ConnectedState) {
            const int descriptor = int(socket.socketDescriptor());
            ::shutdown(descriptor, SHUT_RDWR);
            answer += socket.read(4 - answer.size());
            while (answer.size() < 4) {
                char bytes[4];
                const ssize_t got = ::recv(descriptor, bytes, size_t(4 - answer.size()), MSG_DONTWAIT);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                answer.append(bytes, got);
            }
        }
        confirmed = answer == word(confirmation);
    }
    // Hanging up unanswered tells the copy that this launch takes its files back.
    socket.abort();
    return *confirmed;
}

// A launch let in, while its message is read. A QObject so that it can go with
// deleteLater(), also from within its own notifier's signal.
struct SingleInstance::Connection : QObject {
    Connection(int descriptor, QObject* parent)
        : QObject(parent), descriptor(descriptor), readable(descriptor, QSocketNotifier::Read) {
        stalled.setSingleShot(true);
    }
    ~Connection() override {
        readable.setEnabled(false);
        if (descriptor >= 0) ::close(descriptor);
    }
    int descriptor;  // -1 once dropped
    QSocketNotifier readable;
    QTimer stalled;
    QByteArray header;
    QByteArray body;
    qint64 length = -1;  // the body's, once the header is in
    qint64 reserved = 0;
};

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), resumeListening_(new QTimer(this)) {
    resumeListening_->setSingleShot(true);
    resumeListening_->setInterval(std::chrono::milliseconds(100));
    connect(resumeListening_, &QTimer::timeout, this, [this] {
        if (listening_) listening_->setEnabled(true);
    });
}

SingleInstance::~SingleInstance() { close(); }

bool SingleInstance::listen(const QString& name) {
    if (listener_ >= 0) return false;
    // A name alone is in the temporary folder, as QLocalSocket finds it.
    const QString path =
        QDir::isAbsolutePath(name) ? name : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
    const QByteArray local = QFile::encodeName(path);
    const std::optional<sockaddr_un> address = addressOf(local);
    if (!address) return false;
    int descriptor = listeningSocket(*address);
    if (descriptor < 0 && errno == EADDRINUSE) {
        // A socket file left by a copy that crashed: nobody answers on it, so it can go.
        struct stat info {};
        if (answers(*address) || ::lstat(local.constData(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
        ::unlink(local.constData());
        descriptor = listeningSocket(*address);
    }
    if (descriptor < 0) return false;
    // Belt and braces for a kernel that made the file by the umask after all.
    ::chmod(local.constData(), S_IRUSR | S_IWUSR);
    listener_ = descriptor;
    name_ = path;
    socketFile_ = fileIdentity(local.constData());
    if (spare_ < 0) spare_ = openSpare();
    listening_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::listenFor(const QString& storageRoot) {
    for (const FolderOf folderOf : socketFolders) {
        const std::optional<QString> folder = folderOf(true);
        if (!folder) continue;
        if (std::optional<QString> name = nameIn(*folder, storageRoot); name && listen(*name)) return true;
    }
    return false;
}

QString SingleInstance::name() const { return listener_ >= 0 ? name_ : QString(); }

void SingleInstance::close() {
    if (listener_ >= 0) {
        delete std::exchange(listening_, nullptr);
        resumeListening_->stop();
        ::close(std::exchange(listener_, -1));
        const QByteArray local = QFile::encodeName(name_);
        if (socketFile_ && fileIdentity(local.constData()) == socketFile_) ::unlink(local.constData());
        socketFile_.reset();
    }
    for (Connection* connection : std::vector<Connection*>(connections_)) drop(*connection);
    if (spare_ >= 0) ::close(std::exchange(spare_, -1));
}

void SingleInstance::setAccepting(std::function<bool()> accepting) { accepting_ = std::move(accepting); }

void SingleInstance::setMessageTimeout(std::chrono::milliseconds timeout) { messageTimeout_ = timeout; }

void SingleInstance::acceptConnections() {
    if (spare_ < 0) spare_ = openSpare();
    // Until the queue is empty: the listener stays ready while a launch waits in it.
    while (listener_ >= 0) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            admit(descriptor);
            continue;
        }
        switch (errno) {
        case EAGAIN:
            return;
        // The launch at the head of the queue gave up, or a signal came: the next one.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        // Out of descriptors (which accept() finds before it looks at the queue): the spare
        // one makes room to accept the launch at the head of the queue and turn it away. It
        // tries again; meanwhile the copy's own connections end and give theirs back.
        case EMFILE:
        case ENFILE: {
            if (spare_ < 0) break;
            ::close(std::exchange(spare_, -1));
            const int turnedAway = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int error = errno;
            if (turnedAway >= 0) ::close(turnedAway);
            spare_ = openSpare();
            if (turnedAway >= 0 || error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EAGAIN) return;
            break;
        }
        default:
            break;
        }
        // Out of descriptors with none to spare, or out of memory: accepting again at once
        // would meet the same, so a moment later. Listening never ends here: a launch that
        // finds no socket cannot hand its files over.
        listening_->setEnabled(false);
        resumeListening_->start();
        return;
    }
}

void SingleInstance::admit(int descriptor) {
    // Beyond the cap the newest goes: a launch tries again until its deadline, and those
    // read meanwhile end within messageTimeout.
    if (!peerIsThisUser(descriptor) || connections_.size() >= size_t(maximumConnections)) {
        ::close(descriptor);
        return;
    }
    auto* connection = new Connection(descriptor, this);
    connections_.push_back(connection);
    connect(&connection->readable, &QSocketNotifier::activated, this, [this, connection] {
        if (receive(*connection) == Progress::Whole) take(*connection);
    });
    connect(&connection->stalled, &QTimer::timeout, this, [this, connection] {
        // What has come first: a copy that did not run meanwhile (paused, or busy) keeps a
        // message that arrived whole.
        switch (receive(*connection)) {
        case Progress::Whole:
            return take(*connection);
        case Progress::Partial:
            return drop(*connection);
        case Progress::Dropped:
            return;
        }
    });
    connection->stalled.start(messageTimeout_);
}

SingleInstance::Progress SingleInstance::receive(Connection& connection) {
    // Reads in pieces, so that what is held grows with what was sent, not with what was
    // announced.
    constexpr qint64 piece = 64 * 1024;
    for (;;) {
        if (connection.descriptor < 0) return Progress::Dropped;
        if (connection.length < 0 && connection.header.size() == headerBytes) {
            const char* header = connection.header.constData();
            const qint64 length = qFromBigEndian<quint32>(header + 4);
            // Two messages as long as they may be at the same time, no more.
            if (qFromBigEndian<quint32>(header) != magic || length > maximumBytes ||
                reserved_ + length > 2 * maximumBytes) {
                drop(connection);
                return Progress::Dropped;
            }
            connection.length = length;
            connection.reserved = length;
            reserved_ += length;
        }
        if (connection.length >= 0 && connection.body.size() == connection.length) return Progress::Whole;
        QByteArray& into = connection.length < 0 ? connection.header : connection.body;
        const qsizetype had = into.size();
        const qint64 wanted = std::min(piece, (connection.length < 0 ? headerBytes : connection.length) - had);
        into.resize(had + wanted);
        const ssize_t got = ::recv(connection.descriptor, into.data() + had, size_t(wanted), MSG_DONTWAIT);
        into.resize(had + std::max<ssize_t>(got, 0));
        if (got > 0 || (got < 0 && errno == EINTR)) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::Partial;
        // The launch hung up before its message was whole, or the connection failed.
        drop(connection);
        return Progress::Dropped;
    }
}

void SingleInstance::take(Connection& connection) {
    reserved_ -= std::exchange(connection.reserved, 0);
    const QByteArray body = std::exchange(connection.body, QByteArray());
    // The launch waits for the answer; one that hung up has given up, and opens its files
    // itself or says they were not added.
    std::optional<QStringList> paths = peerWaits(connection.descriptor) ? decode(body) : std::nullopt;
    // Asking may begin a quit, which closes this connection with the others.
    if (paths && accepting_ && !accepting_()) paths.reset();
    // The confirmation goes first, and the paths are taken only once it reached the launch:
    // the write fails if the launch gave up meanwhile (forward()), and that launch says its
    // files were not added.
    const bool confirmed = paths && connection.descriptor >= 0 && confirm(connection.descriptor);
    drop(connection);
    if (confirmed) Q_EMIT activated(*paths);
}

void SingleInstance::drop(Connection& connection) {
    if (connection.descriptor < 0) return;
    connection.readable.setEnabled(false);
    connection.stalled.stop();
    ::close(std::exchange(connection.descriptor, -1));
    reserved_ -= std::exchange(connection.reserved, 0);
    connections_.erase(std::find(connections_.begin(), connections_.end(), &connection));
    connection.deleteLater();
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
