// The single-instance socket: where it lives, who may talk on it, and what a message
// must be before it is believed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app_model.h"
#include "launch_claim.h"
#include "launch_fixture.h"
#include "qt/qt_test_support.h"
#include "single_instance.h"

namespace lumograph::ui::testing {
namespace {

using lumograph::testing::waitUntil;

constexpr uid_t nobody = 65534;

int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray words(std::initializer_list<quint32> values) {
    QByteArray bytes;
    for (const quint32 value : values) {
        char word[4];
        qToBigEndian(value, word);
        bytes.append(word, 4);
    }
    return bytes;
}

constexpr quint32 magic = 0x4c4d4732;
constexpr quint32 confirmation = 0x4c4d4759;

// A message as a launch writes it: `header`, the body's length, the body.
QByteArray framed(quint32 header, const QByteArray& body) {
    return words({header, static_cast<quint32>(body.size())}) + body;
}

// A message for absolute `paths`, each relative to "/".
QByteArray message(quint32 header, const QStringList& paths) {
    QByteArray body("/", 2);
    for (const QString& path : paths) body += path.mid(1).toUtf8() + QByteArray(1, '\0');
    return framed(header, body);
}

// Writes raw bytes to the socket at `name` as this user, and waits a moment for the
// answer (a launch waits for it; one that hangs up at once has given up) or the hang-up.
void send(const QString& name, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(3000));
    socket.write(bytes);
    ASSERT_TRUE(socket.waitForBytesWritten(3000));
    waitUntil([&] { return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState; }, 500);
    socket.disconnectFromServer();
}

// A running copy on a socket in a scratch folder, counting what it is told.
struct Running {
    Running() {
        EXPECT_TRUE(scratch.isValid());
        name = scratch.filePath(QStringLiteral("lumograph-test"));
        EXPECT_TRUE(instance.listen(name));
        QObject::connect(&instance, &SingleInstance::activated, [this](const QStringList& paths) { told.push_back(paths); });
    }
    QTemporaryDir scratch;
    QString name;
    SingleInstance instance;
    std::vector<QStringList> told;
};

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    return address;
}

// A socket of the test's own at `path`, served by hand.
int listenRaw(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A launch's connection to `path` made by hand, not waiting for the copy to let it in
// (when its queue is full, until it has room); -1 only when the process has no
// descriptor left.
int connectRaw(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_un address = addressOf(path);
    const auto connected = [&] {
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno != EAGAIN;
    };
    waitUntil(connected, 3000);
    return fd;
}

// Writes all of `bytes` to the non-blocking `fd`, the copy in this thread reading them.
bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    return waitUntil(
        [&] {
            const ssize_t wrote = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (wrote > 0) sent += wrote;
            return sent == bytes.size() || (wrote < 0 && errno != EAGAIN);
        },
        10000) &&
           sent == bytes.size();
}

// Up to `count` bytes from `fd`, as they come within `timeoutMs`.
QByteArray readRaw(int fd, qsizetype count, int timeoutMs = 3000) {
    QByteArray bytes;
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    pollfd reading{fd, POLLIN, 0};
    while (bytes.size() < count && ::poll(&reading, 1, int(deadline.remainingTime())) == 1) {
        const ssize_t got = ::recv(fd, buffer, size_t(std::min<qsizetype>(count - bytes.size(), sizeof buffer)), 0);
        if (got <= 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// Whether the copy has closed the connection of `fd`.
bool hungUp(int fd) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

// Keeps this thread's event loop from running from `from` ms on until `until` ms (both
// from now), then runs `work` first in the pass that fires the timers that fell due
// meanwhile: what `work` writes to a socket is there when those timers fire, but the loop
// has not seen it yet. (A pass fires, in order, the timers due when it began.)
void runJustBeforeTimersDue(QObject& context, int from, int until, std::function<void()> work) {
    QTimer::singleShot(from, Qt::PreciseTimer, &context, [held = QDeadlineTimer(until)] {
        while (!held.hasExpired()) QThread::msleep(5);
    });
    QTimer::singleShot(from + 100, Qt::PreciseTimer, &context, std::move(work));
}

// The soft limit on descriptors lowered for the scope: a process as short of them as one
// at its limit, without opening a thousand.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(rlim_t soft) {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &old_), 0);
        rlimit lowered = old_;
        lowered.rlim_cur = soft;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit old_{};
};

int highestDescriptor() {
    int highest = 2;
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        highest = std::max(highest, entry.toInt());
    return highest;
}

// Runs `work` in a child process as the user nobody; its result is the exit status.
// Needs root to change user.
template <class Work>
pid_t runAsNobody(Work work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(100);
        ::_exit(work());
    }
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A scratch folder that the user nobody may reach and write to.
QString sharedFolder(const QTemporaryDir& scratch) {
    const QString shared = scratch.filePath(QStringLiteral("shared"));
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(scratch.path()).constData(), 0755);
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    return shared;
}

// The socket goes in XDG_RUNTIME_DIR only when that is a folder of the user's closed to
// others; otherwise in a 0700 folder of ours in the temporary folder.
TEST(SingleInstanceSocket, LivesInAFolderOnlyTheUserCanWrite) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString temp = scratch.filePath(QStringLiteral("tmp"));
    const QString runtime = scratch.filePath(QStringLiteral("run"));
    const QString open = scratch.filePath(QStringLiteral("open"));
    QDir().mkpath(temp);
    QDir().mkpath(runtime);
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    const ScopedVariable tempVariable("TMPDIR", temp);
    const ScopedVariable cacheVariable("XDG_CACHE_HOME", scratch.filePath(QStringLiteral("cache")));

    struct Row { const char* what; std::optional<QString> runtime; QString folder; };
    const Row rows[] = {
        {"private runtime folder", runtime, runtime},
        {"runtime folder open to others", open, ourFallback(temp)},
        {"runtime folder missing", scratch.filePath(QStringLiteral("gone")), ourFallback(temp)},
        {"relative runtime folder", QStringLiteral("run"), ourFallback(temp)},
        {"no runtime folder", std::nullopt, ourFallback(temp)},
    };
    for (const Row& row : rows) {
        QDir(ourFallback(temp)).removeRecursively();
        const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", row.runtime);
        EXPECT_EQ(SingleInstance::socketFolder(), row.folder) << row.what;
        EXPECT_EQ(modeOf(row.folder), 0700) << row.what;
        const std::optional<QString> name = SingleInstance::serverName(QStringLiteral("/home/u/.local/share/Lumograph"));
        ASSERT_TRUE(name) << row.what;
        EXPECT_EQ(QFileInfo(*name).absolutePath(), row.folder) << row.what;
    }

    // Our own fallback folder left open is closed again.
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    ::chmod(QFile::encodeName(ourFallback(temp)).constData(), 0777);
    EXPECT_EQ(SingleInstance::socketFolder(), ourFallback(temp));
    EXPECT_EQ(modeOf(ourFallback(temp)), 0700);
}

// The name in the temporary folder taken first by anything but a folder of the user's
// (anyone may make names there): the socket goes in the user's own cache folder instead,
// made with mode 0700, so that a second launch still finds the first. Where the cache
// folder is open to others too, or its name taken, there is no socket at all.
TEST(SingleInstanceSocket, TakenTemporaryNameFallsBackToTheCache) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString temp = scratch.filePath(QStringLiteral("tmp"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    const QString elsewhere = scratch.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(temp);
    QDir().mkpath(elsewhere);
    const ScopedVariable tempVariable("TMPDIR", temp);
    const ScopedVariable cacheVariable("XDG_CACHE_HOME", cache);
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const QString ours = cache + QStringLiteral("/lumograph/Sockets");

    struct Row { const char* what; std::function<bool(const QString&)> take; };
    const Row rows[] = {
        {"a link", [&](const QString& name) { return QFile::link(elsewhere, name); }},
        {"a file", [](const QString& name) {
             QFile file(name);
             return file.open(QIODevice::WriteOnly);
         }},
        {"a folder of another user", [](const QString& name) {
             return ::geteuid() == 0 && QDir().mkpath(name) &&
                    ::chown(QFile::encodeName(name).constData(), nobody, nobody) == 0;
         }},
    };
    for (const Row& row : rows) {
        QFile::remove(ourFallback(temp));
        QDir(ourFallback(temp)).removeRecursively();
        QDir(cache).removeRecursively();
        if (!row.take(ourFallback(temp))) continue;  // another user's folder needs root
        EXPECT_EQ(SingleInstance::socketFolder(), ours) << row.what;
        EXPECT_EQ(modeOf(ours), 0700) << row.what;
        const std::optional<QString> name = SingleInstance::serverName(QStringLiteral("/home/u/.local/share/Lumograph"));
        ASSERT_TRUE(name) << row.what;
        EXPECT_EQ(QFileInfo(*name).absolutePath(), ours) << row.what;
    }

    // The cache folder open to others, or our name in it taken: nowhere safe.
    ::chmod(QFile::encodeName(cache).constData(), 0777);
    EXPECT_EQ(SingleInstance::socketFolder(), std::nullopt);
    ::chmod(QFile::encodeName(cache).constData(), 0700);
    QDir(ours).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, ours));
    EXPECT_EQ(SingleInstance::socketFolder(), std::nullopt);
    EXPECT_EQ(SingleInstance::serverName(QStringLiteral("/x")), std::nullopt);
}

// A folder so deep that the socket's path would not fit the kernel's address gives no
// name, rather than one no copy can listen on.
TEST(SingleInstanceSocket, NoNameTooLongForASocket) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString runtime = scratch.filePath(QString(100, QLatin1Char('r')));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(SingleInstance::socketFolder(), runtime);
    EXPECT_EQ(SingleInstance::serverName(QStringLiteral("/x")), std::nullopt);
}

// A launch that meets another user's socket tells it nothing.
TEST(SingleInstanceSocket, ForwardsNothingToAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QByteArray path = QFile::encodeName(sharedFolder(scratch) + QStringLiteral("/lumograph-theirs"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The other user's listener: 0 when a connection came and brought no byte.
    const pid_t listener = runAsNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) return 101;
        if (::write(ready[1], "r", 1) != 1) return 102;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) != 1) return 103;
        const int connection = ::accept(fd, nullptr, nullptr);
        int received = 0;
        char byte = 0;
        pollfd reading{connection, POLLIN, 0};
        while (::poll(&reading, 1, 2000) == 1 && ::read(connection, &byte, 1) == 1) ++received;
        return received > 0 ? 1 : 0;
    });
    ASSERT_GT(listener, 0);
    ::close(ready[1]);
    char signal = 0;
    pollfd waiting{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    EXPECT_FALSE(SingleInstance::forward(QFile::decodeName(path), {QStringLiteral("/home/u/a.jpg")}, QDeadlineTimer(2000)));
    EXPECT_EQ(exitStatus(listener), 0);
}

// The running copy ignores a message from another user, even on a socket left open to
// others; the same message from the user is taken.
TEST(SingleInstanceSocket, IgnoresAnotherUsersMessage) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString name = sharedFolder(scratch) + QStringLiteral("/lumograph-ours");
    SingleInstance running;
    ASSERT_TRUE(running.listen(name));
    ::chmod(QFile::encodeName(name).constData(), 0777);
    std::vector<QStringList> told;
    QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { told.push_back(paths); });
    const QByteArray bytes = message(magic, {QStringLiteral("/home/u/a.jpg")});
    const QByteArray path = QFile::encodeName(name);

    const pid_t sender = runAsNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 101;
        // The copy may hang up before the message is written (no SIGPIPE then): no answer
        // comes either.
        const ssize_t sent = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (sent != bytes.size() && !(sent < 0 && (errno == EPIPE || errno == ECONNRESET))) return 102;
        // It waits for the answer as a launch does: none comes.
        char answer = 0;
        pollfd reading{fd, POLLIN, 0};
        const bool answered = ::poll(&reading, 1, 2000) == 1 && ::read(fd, &answer, 1) == 1;
        ::close(fd);
        return answered ? 1 : 0;
    });
    ASSERT_GT(sender, 0);
    int status = 0;
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(sender, &status, WNOHANG) == sender; }, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    lumograph::testing::spin(200);
    EXPECT_TRUE(told.empty());

    send(name, bytes);
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 3000));
    EXPECT_EQ(told.front(), QStringList{QStringLiteral("/home/u/a.jpg")});
}

// A message is believed only when it begins with the magic and is exactly a list of
// paths; no length in it makes the running copy read or hold more than a message may.
TEST(SingleInstanceSocket, DropsMessagesThatAreNotOurs) {
    Running running;
    const QByteArray valid = message(magic, {QStringLiteral("/home/u/a.jpg")});
    struct Row { const char* what; QByteArray bytes; };
    const Row rows[] = {
        {"eight random bytes", QByteArray::fromHex("9e3779b9fffffff0")},
        {"another magic", message(0x4c4d4731, {QStringLiteral("/home/u/a.jpg")})},
        {"length of 0xFFFFFFFF", words({magic, 0xFFFFFFFF})},
        {"longer than a message may be", words({magic, quint32(SingleInstance::maximumBytes + 1)}) + "/\0a\0"},
        {"longer than sent", words({magic, quint32(valid.size())}) + valid.mid(8)},
        {"folder not absolute", framed(magic, QByteArray("home/\0a\0", 8))},
        {"not UTF-8", framed(magic, QByteArray("/\0\xff\xfe\0", 5))},
        {"last path not ended", framed(magic, QByteArray("/\0a", 3))},
        {"cut short", valid.left(valid.size() - 1)},
        {"trailing bytes", valid + "x"},
        {"magic only", words({magic})},
    };
    for (const Row& row : rows) {
        send(running.name, row.bytes);
        lumograph::testing::spin(50);
    }
    EXPECT_TRUE(running.told.empty());

    send(running.name, valid);
    ASSERT_TRUE(waitUntil([&] { return !running.told.empty(); }, 3000));
    EXPECT_EQ(running.told, std::vector<QStringList>{QStringList{QStringLiteral("/home/u/a.jpg")}});
}

// A launch counts its files as handed over only once the running copy answered that it
// took them: not when its bytes are in the socket of a copy that never reads them, nor of
// one that refuses them (it is quitting), and it sends nothing with no time left. A
// launch that hung up before the answer has given up: its message is dropped.
TEST(SingleInstanceSocket, AHandOverCountsOnlyOnceConfirmed) {
    const QStringList photo{QStringLiteral("/home/u/a.jpg")};
    struct Row {
        const char* what;
        bool accepting;
        QDeadlineTimer deadline;
        bool confirmed;
    };
    const Row rows[] = {
        {"a copy that takes them", true, QDeadlineTimer(10000), true},
        {"a copy that refuses them", false, QDeadlineTimer(10000), false},
        {"no time left", true, QDeadlineTimer(0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Running running;
        running.instance.setAccepting([&] { return row.accepting; });
        EXPECT_EQ(SingleInstance::forward(running.name, photo, row.deadline), row.confirmed);
        lumograph::testing::spin(50);
        EXPECT_EQ(running.told.size(), row.confirmed ? 1u : 0u);
    }

    // A socket whose listener never reads.
    QTemporaryDir scratch;
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(scratch.filePath(QStringLiteral("silent"))));
    EXPECT_FALSE(SingleInstance::forward(silent.fullServerName(), photo, QDeadlineTimer(300)));

    // A sender that hangs up once its message is written.
    Running running;
    QLocalSocket socket;
    socket.connectToServer(running.name);
    ASSERT_TRUE(socket.waitForConnected(3000));
    socket.write(message(magic, photo));
    ASSERT_TRUE(socket.waitForBytesWritten(3000));
    socket.abort();
    lumograph::testing::spin(200);
    EXPECT_TRUE(running.told.empty());
}

// Whatever a command line can carry reaches the running copy whole, read as it arrives:
// thousands of long paths from one folder, paths of their own folders adding up to all
// the arguments the kernel takes (6 MiB), names in other scripts.
TEST(SingleInstanceSocket, EveryCommandLineArrivesWhole) {
    const auto many = [](int count, const std::function<QString(int)>& path) {
        QStringList paths;
        for (int i = 0; i < count; ++i) paths << path(i);
        return paths;
    };
    const QString folder = QStringLiteral("/home/u/Pictures/Jobs/2024/") + QString(120, QLatin1Char('j'));
    struct Row {
        const char* what;
        QStringList paths;
    };
    const Row rows[] = {
        {"5,000 paths of 220 characters from one folder",
         many(5000,
              [&](int i) { return folder + QStringLiteral("/photo-%1-").arg(i, 5, 10, QLatin1Char('0')) +
                                  QString(220 - folder.size() - 13, QLatin1Char('p')); })},
        {"paths of their own folders, 6 MiB in all",
         many(1570, [](int i) { return QStringLiteral("/%1/").arg(i) + QString(3990, QLatin1Char('d')); })},
        {"names in other scripts",
         many(3000, [](int i) { return QStringLiteral("/home/u/Фото/日本/%1-🙂.jpg").arg(i); })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Running running;
        EXPECT_TRUE(SingleInstance::forward(running.name, row.paths, QDeadlineTimer(60000)));
        ASSERT_TRUE(waitUntil([&] { return !running.told.empty(); }, 10000));
        EXPECT_TRUE(running.told.front() == row.paths);
    }
}

// Catches a launch that gives up at its deadline without reading a confirmation already
// in its socket (Qt had not reported it yet): the copy took the photos, and the launch
// would say they were not added.
TEST(SingleInstanceSocket, AConfirmationInTheSocketAtTheDeadlineCounts) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString name = scratch.filePath(QStringLiteral("copy"));
    const int listener = listenRaw(name);
    ASSERT_GE(listener, 0);
    int connection = -1;
    bool answered = false;
    QObject context;
    // The copy reads the message and answers in the pass that fires the deadline's timer.
    runJustBeforeTimersDue(context, 200, 1300, [&] {
        connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const QByteArray header = readRaw(connection, 8);
        if (header.size() < 8) return;
        const qsizetype length = qFromBigEndian<quint32>(header.constData() + 4);
        answered = readRaw(connection, length).size() == length &&
                   ::send(connection, words({confirmation}).constData(), 4, MSG_NOSIGNAL) == 4;
    });
    EXPECT_TRUE(SingleInstance::forward(name, {QStringLiteral("/home/u/a.jpg")}, QDeadlineTimer(1000)));
    EXPECT_TRUE(answered);
    ::close(connection);
    ::close(listener);
}

// Catches a copy that takes the photos of a launch that gave up between the copy's check
// that it still waits and the confirmation: the launch says they were not added, and
// following that advice stores them twice.
TEST(SingleInstanceSocket, TakesNothingFromALaunchThatGaveUpBeforeTheAnswer) {
    Running running;
    const int launch = connectRaw(running.name);
    ASSERT_GE(launch, 0);
    // The launch's deadline passes as the copy decides.
    running.instance.setAccepting([&] {
        ::shutdown(launch, SHUT_RDWR);
        return true;
    });
    ASSERT_TRUE(sendAll(launch, message(magic, {QStringLiteral("/home/u/a.jpg")})));
    ASSERT_TRUE(waitUntil([&] { return hungUp(launch); }, 3000));
    lumograph::testing::spin(50);
    EXPECT_TRUE(running.told.empty());
    ::close(launch);
}

// Catches a failed accept (the process out of descriptors) ending listening: the socket
// file went, and every later launch found nobody and said its files were not added.
TEST(SingleInstanceSocket, KeepsListeningWhenDescriptorsRunOut) {
    Running running;
    {
        const ScopedDescriptorLimit limit(rlim_t(highestDescriptor()) + 200);
        // Idle launches until no descriptor is left for another, the copy letting them in.
        std::vector<int> idle;
        for (int fd; (fd = connectRaw(running.name)) >= 0; QCoreApplication::processEvents()) idle.push_back(fd);
        ASSERT_FALSE(idle.empty());
        // More launches, each on the descriptor of one that leaves: the copy has none to
        // accept them with.
        for (int i = 0; i < 5; ++i) {
            ::close(idle.back());
            idle.pop_back();
            if (const int fd = connectRaw(running.name); fd >= 0) idle.push_back(fd);
            lumograph::testing::spin(20);
        }
        EXPECT_EQ(running.instance.name(), running.name);
        EXPECT_TRUE(QFileInfo(running.name).exists());
        for (const int fd : idle) ::close(fd);
    }
    lumograph::testing::spin(100);
    EXPECT_TRUE(SingleInstance::forward(running.name, {QStringLiteral("/home/u/a.jpg")}, QDeadlineTimer(5000)));
    EXPECT_EQ(running.told, std::vector<QStringList>{QStringList{QStringLiteral("/home/u/a.jpg")}});
}

// Catches the message timeout dropping a message that arrived whole while the copy did
// not run (paused, or busy): it reads what came before it drops a launch. One that sent
// only part of its message by then is dropped.
TEST(SingleInstanceSocket, TheMessageTimeoutReadsWhatCameFirst) {
    Running running;
    running.instance.setMessageTimeout(std::chrono::milliseconds(1000));
    const int whole = connectRaw(running.name);
    const int part = connectRaw(running.name);
    ASSERT_GE(whole, 0);
    ASSERT_GE(part, 0);
    // Let in: their time runs from here.
    lumograph::testing::spin(50);
    const QByteArray bytes = message(magic, {QStringLiteral("/home/u/a.jpg")});
    QObject context;
    // Both write in the pass whose timers end their time, the copy not having run since.
    runJustBeforeTimersDue(context, 100, 1500, [&] {
        ::send(whole, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        ::send(part, bytes.constData(), size_t(bytes.size() - 2), MSG_NOSIGNAL);
    });
    EXPECT_TRUE(waitUntil([&] { return hungUp(part); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !running.told.empty(); }, 3000));
    EXPECT_EQ(running.told, std::vector<QStringList>{QStringList{QStringLiteral("/home/u/a.jpg")}});
    EXPECT_EQ(readRaw(whole, 4), words({confirmation}));
    ::close(whole);
    ::close(part);
}

// Catches launches that stall halfway through their message holding the copy's budget
// for ever: every later launch was refused for as long as they stayed open. A launch
// refused meanwhile tries again within its bound, and its files are handed over.
TEST(SingleInstanceLaunch, StalledLaunchesAreDroppedInTime) {
    Launch launch;
    QLockFile held(launch.root() + QStringLiteral("/.lock"));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance running;
    running.setMessageTimeout(std::chrono::milliseconds(2000));
    ASSERT_TRUE(running.listen(*SingleInstance::serverName(launch.root())));
    std::vector<QStringList> told;
    QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { told.push_back(paths); });
    const QByteArray half =
        words({magic, quint32(SingleInstance::maximumBytes)}) + QByteArray(SingleInstance::maximumBytes / 2, 'x');
    // One after the other: each has the whole timeout to send its half, however slow the
    // machine.
    int stalled[2];
    for (int& fd : stalled) {
        fd = connectRaw(running.name());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, half));
    }

    app::AppModel::Options options;
    options.storageRoot = launch.root();
    app::AppModel model(options);
    SingleInstance instance;
    const QStringList photo{launch.path(QStringLiteral("photo.jpg"))};
    EXPECT_EQ(LaunchClaim::claim(model, instance, launch.root(), photo), LaunchClaim::Outcome::HandedOver);
    EXPECT_EQ(told, std::vector<QStringList>{photo});
    for (const int fd : stalled) {
        EXPECT_TRUE(waitUntil([&] { return hungUp(fd); }, 3000));
        ::close(fd);
    }
}

// A running copy that cannot listen in the runtime folder (here the socket's name there
// is taken by a folder; a read-only runtime folder does the same) listens in the next
// folder, and a launch that asks every name reaches it.
TEST(SingleInstanceLaunch, ListensInTheNextFolderWhenTheRuntimeFolderFails) {
    Launch launch;
    launch.freeTemporaryName();
    const QString runtime = launch.path(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime);
    const std::optional<QString> first = SingleInstance::serverName(launch.root());
    ASSERT_TRUE(first);
    ASSERT_EQ(QFileInfo(*first).absolutePath(), runtime);
    ASSERT_TRUE(QDir().mkpath(*first));

    SingleInstance running;
    ASSERT_TRUE(running.listenFor(launch.root()));
    EXPECT_EQ(QFileInfo(running.name()).absolutePath(), ourFallback(launch.path(QStringLiteral("tmp"))));
    std::vector<QStringList> told;
    QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { told.push_back(paths); });
    const QStringList photo{launch.path(QStringLiteral("photo.jpg"))};
    EXPECT_TRUE(LaunchClaim::handOver(launch.root(), photo));
    EXPECT_EQ(told, std::vector<QStringList>{photo});
}

// A second launch while another user holds the temporary folder's name, or after they
// let it go again: it hands its files to the running copy in the cache folder and leaves,
// with no alert.
TEST(SingleInstanceLaunch, HandsOverWhenTheTemporaryNameIsTaken) {
    for (const bool freedAgain : {false, true}) {
        SCOPED_TRACE(freedAgain ? "freed again before the second launch" : "still taken");
        Launch launch;
        const std::optional<QString> name = SingleInstance::serverName(launch.root());
        ASSERT_TRUE(name);
        SingleInstance running;
        ASSERT_TRUE(running.listen(*name));
        if (freedAgain) launch.freeTemporaryName();
        std::vector<QStringList> told;
        QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { told.push_back(paths); });
        QProcess second;
        const QString photo = launch.path(QStringLiteral("photo.jpg"));
        launch.start(second, {photo});
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 3000));
        EXPECT_EQ(told.front(), QStringList{photo});
    }
}

// The alert a launch shows before its event loop runs (here: the storage folder is held
// and nobody answers on the socket, so it comes after the launch's wait) leaves on
// SIGTERM, and the program ends; so does the wait before it.
TEST(SingleInstanceLaunch, AlertBeforeTheLoopLeavesOnSigterm) {
    const int patience = int(LaunchClaim::patience.count());
    for (const int signalledAfter : {1000, patience + 2000}) {
        SCOPED_TRACE(signalledAfter < patience ? "during the wait" : "with the alert up");
        Launch launch;
        QLockFile held(launch.root() + QStringLiteral("/.lock"));
        ASSERT_TRUE(held.tryLock(0));
        QProcess second;
        launch.start(second, {});
        ASSERT_TRUE(waitUntil([&] { return wentForTheLock(launch); }, 30000));
        lumograph::testing::spin(signalledAfter);
        ASSERT_EQ(second.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(3000);
        }
    }
}

// Quitting while a request waits on a server that never answers (here the update check):
// SIGTERM ends the program at once, through its own way out (the storage folder's lock
// released); so does SIGHUP, the closed terminal's, unless the program was started with it
// ignored (nohup): then it stays ignored, and SIGTERM still quits.
TEST(ProgramLaunch, QuitSignalsEndTheProgramWhileARequestWaits) {
    struct Row {
        const char* what;
        int signal;
        bool ignoredAtStart;
    };
    const Row rows[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGHUP under nohup", SIGHUP, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        std::vector<std::unique_ptr<QTcpSocket>> taken;
        QObject::connect(&silent, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection()) taken.emplace_back(socket);
        });
        Launch launch;
        {
            QSettings settings(launch.path(QStringLiteral("config/Lumograph/Lumograph.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("updates/launchedBefore"), true);
            settings.setValue(QStringLiteral("updates/automaticChecks"), true);
            settings.setValue(QStringLiteral("updates/feedURL"),
                              QStringLiteral("http://127.0.0.1:%1/feed.json").arg(silent.serverPort()));
        }
        QProcess program;
        if (row.ignoredAtStart) program.setChildProcessModifier([signal = row.signal] { ::signal(signal, SIG_IGN); });
        launch.start(program, {});
        ASSERT_TRUE(waitUntil([&] { return !taken.empty() || program.state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(program.state(), QProcess::Running);
        ASSERT_FALSE(taken.empty());

        ::kill(static_cast<pid_t>(program.processId()), row.signal);
        if (row.ignoredAtStart) {
            EXPECT_FALSE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 1000));
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        }
        QElapsedTimer clock;
        clock.start();
        const bool ended = waitUntil([&] { return program.state() == QProcess::NotRunning; }, 3000);
        if (!ended) {
            program.kill();
            program.waitForFinished(3000);
        }
        ASSERT_TRUE(ended) << "still running " << clock.elapsed() << " ms after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(launch.root() + QStringLiteral("/.lock")));
    }
}

}  // namespace
}  // namespace lumograph::ui::testing
