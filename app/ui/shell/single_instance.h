#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace lumograph::ui {

// Keeps Lumograph to one running copy per user and storage folder. The first copy
// listens on a local socket in a folder only the user can write to; a later launch hands
// its files and folders to it and exits. Both ends talk only to a peer of the same user
// (the kernel's credentials of the connection): a launch that meets another user's socket
// forwards nothing and opens its own window, and the running copy ignores other users.
//
// What travels: a list of absolute paths, the body at most maximumBytes. The running copy
// reads a message as its bytes arrive, takes the paths (activated) and only then answers
// with a confirmation: a launch counts its files as handed over only once it has that
// answer. A launch that hung up before the whole message was read has given up, and its
// message is dropped; so is a message that is not ours or not whole, as a whole.
//
// Threads: main thread only. forward() runs an event loop of its own while it waits, so
// that a running copy in the same thread (tests) answers, and a quit ends the wait.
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
    // confirmation until `deadline`; true only once it confirmed. False when nobody
    // answers, the peer is another user, the copy refuses (it is quitting) or the deadline
    // passes: an expired deadline sends nothing.
    static bool forward(const QString& name, const QStringList& paths, QDeadlineTimer deadline = QDeadlineTimer(3000));

    explicit SingleInstance(QObject* parent = nullptr);
    // Starts listening; false when the name cannot be taken.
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

    // The files and folders given on a command line: file URLs and paths, made absolute
    // against `workingFolder`; options (leading "-") and other URLs are left out.
    static QStringList pathsFromArguments(const QStringList& arguments, const QString& workingFolder);

Q_SIGNALS:
    // Another launch: `paths` may be empty (the user only started the application again).
    void activated(const QStringList& paths);

private:
    struct Incoming;
    void accept();
    void receive(QLocalSocket& socket, Incoming& incoming);

    QLocalServer* server_;
    std::function<bool()> accepting_;
    // The bodies of the messages being read, as announced: all of them together are
    // bounded too, so that many launches at once cannot make this copy hold more.
    qint64 reserved_ = 0;
};

}  // namespace lumograph::ui
