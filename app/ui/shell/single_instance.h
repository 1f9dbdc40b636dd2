#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace lumograph::ui {

// Keeps Lumograph to one running copy per user and storage folder. The first copy
// listens on a local socket in a folder only the user can write to; a later launch hands
// its files and folders to it and exits. Both ends talk only to a peer of the same user
// (the kernel's credentials of the connection): a launch that meets another user's socket
// forwards nothing and opens its own window, and the running copy ignores other users.
//
// What travels: a list of absolute paths, the body at most maximumBytes. The running copy
// reads a message as its bytes arrive and, when it takes the paths, answers with a
// confirmation: a launch counts its files as handed over only once it has that answer. A
// launch that hung up before the whole message was read has given up, and its message is
// dropped; so is a message that is not ours or not whole, as a whole.
//
// A launch that gives up (at its deadline, or on a quit) shuts its connection both ways,
// then reads what came. The kernel orders that shutdown and the copy's write of the
// confirmation: one written before is there to read, one written after fails, and the
// copy takes the paths only once its write went through. So a launch never says its files
// were not added when the copy took them, however late either end ran.
//
// No peer can stop the copy taking hand-overs: it reads at most maximumConnections
// launches at once (it closes any more at once: they try again), drops one that has not
// sent its whole message within messageTimeout of being let in, and keeps listening when
// the process runs out of descriptors (it turns the waiting launch away instead).
//
// Threads: main thread only; the listener and each connection are watched by the
// thread's event loop. forward() runs an event loop of its own while it waits, so that a
// running copy in the same thread (tests) answers, and a quit ends the wait.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The largest message body a running copy reads. More than any command line carries:
    // the kernel takes at most 6 MiB of arguments and environment, and a path travels in
    // UTF-8 as given, or shorter (relative to the folder all the paths share).
    static constexpr qint64 maximumBytes = qint64(16) << 20;

    // The socket's path for a storage folder: per user and folder, in socketFolder();
    // none when there is no such folder (or the path is too long for a socket).
    static std::optional<QString> serverName(const QString& storageRoot);

    // A folder only the user can write to: XDG_RUNTIME_DIR when it is one, otherwise
    // "lumograph-<uid>" in the temporary folder, made with mode 0700. When that name is
    // taken by something other than such a folder of the user's (anyone may make names
    // there), "lumograph/Sockets" in the user's cache folder, made likewise, where no
    // other user can make it first; none when that is not closed to others either.
    static std::optional<QString> socketFolder();

    // Every name a running copy for this storage folder may listen on, in the order
    // listenFor() tries them: in XDG_RUNTIME_DIR, in the temporary folder, in the cache
    // folder; only folders that are there already (a launch asks each).
    static QStringList serverNames(const QString& storageRoot);

    // Sends `paths` (the absolute ones) to the copy listening on `name` and waits for its
    // confirmation until `deadline`; true only once it confirmed, also when the answer
    // came just as the deadline passed. False when nobody answers, the peer is another
    // user, the copy refuses (it is quitting, or busy with other launches) or the deadline
    // passes unanswered: an expired deadline sends nothing.
    static bool forward(const QString& name, const QStringList& paths, QDeadlineTimer deadline = QDeadlineTimer(3000));

    // How long a launch has, from the moment it is let in, to send its whole message; and
    // how many launches the running copy reads at once. A launch sends its message at once
    // (it is a few kilobytes, at most maximumBytes), so only a peer that stalls meets these.
    static constexpr std::chrono::milliseconds messageTimeout{3000};
    static constexpr int maximumConnections = 64;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts listening; false when the name cannot be taken: someone answers on it, or it
    // is anything but a socket file nobody answers on (one left by a copy that crashed is
    // replaced). The socket file is for the user only.
    bool listen(const QString& name);
    // Listens for the copy of `storageRoot` on the first of serverNames() that can be
    // taken (a runtime folder that cannot be written, or a name another user took in the
    // temporary folder, sends it on to the next), each folder made only when it is tried;
    // false when none can be taken.
    bool listenFor(const QString& storageRoot);
    // The name listened on; empty when not listening.
    QString name() const;
    // Stops listening: the socket file goes, new launches find nobody, and hand-overs not
    // yet taken are refused unanswered.
    void close();
    // Asked before each hand-over is taken; false refuses it unanswered. None: all are
    // taken.
    void setAccepting(std::function<bool()> accepting);
    // The time a launch let in from now on has to send its message; messageTimeout unless
    // set.
    void setMessageTimeout(std::chrono::milliseconds timeout);

    // The files and folders given on a command line: file URLs and paths, made absolute
    // against `workingFolder`; options (leading "-") and other URLs are left out.
    static QStringList pathsFromArguments(const QStringList& arguments, const QString& workingFolder);

Q_SIGNALS:
    // Another launch: `paths` may be empty (the user only started the application again).
    void activated(const QStringList& paths);

private:
    struct Connection;
    // Where a launch's message is after what has arrived was read.
    enum class Progress { Partial, Whole, Dropped };
    void acceptConnections();
    void admit(int descriptor);
    Progress receive(Connection& connection);
    void take(Connection& connection);
    void drop(Connection& connection);

    QString name_;
    int listener_ = -1;
    // The socket file made by listen(), told apart from one that replaced it since.
    std::optional<std::pair<quint64, quint64>> socketFile_;
    QSocketNotifier* listening_ = nullptr;
    // Accepting again after a failure that a retry at once would meet again.
    QTimer* resumeListening_;
    // A descriptor held open for the moment the process runs out of them: closed, it makes
    // room to accept the waiting launch and turn it away, which would otherwise stay at the
    // head of the queue, the listener ready and accept() failing for ever.
    int spare_ = -1;
    std::vector<Connection*> connections_;
    std::chrono::milliseconds messageTimeout_ = messageTimeout;
    std::function<bool()> accepting_;
    // The bodies of the messages being read, as announced: all of them together are
    // bounded too, so that many launches at once cannot make this copy hold more.
    qint64 reserved_ = 0;
};

}  // namespace lumograph::ui
