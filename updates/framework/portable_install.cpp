#include "updates/framework/portable_install.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumograph::updates {

namespace {

bool isWritableFolder(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

QString tr(const char* text) { return QCoreApplication::translate("PortableInstall", text); }

}  // namespace

std::optional<PortableInstall> PortableInstall::detect(const QString& programPath) {
    const QFileInfo program(programPath);
    if (!program.exists()) return std::nullopt;
    QDir folder = program.absoluteDir();
    for (int level = 0; level < 2; ++level) {
        if (QFileInfo(folder.filePath(markerName)).isFile()) {
            const QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
            QDir parent(root);
            if (!parent.cdUp()) return std::nullopt;
            if (!isWritableFolder(root) || !isWritableFolder(parent.absolutePath())) return std::nullopt;
            return PortableInstall{root, QDir(root).relativeFilePath(program.canonicalFilePath())};
        }
        if (!folder.cdUp()) break;
    }
    return std::nullopt;
}

QString PortableInstall::programPath() const { return QDir(root).filePath(program); }

namespace {

// tar unpacking into a staging folder, from the event loop. Owns the folder until it is
// handed to `done`.
class Unpacking : public QObject {
public:
    Unpacking(QString staging, QString program, PortableInstall::Unpacked done)
        : staging_(std::move(staging)), program_(std::move(program)), done_(std::move(done)) {
        tar_.setProgram(QStringLiteral("tar"));
        tar_.setProcessChannelMode(QProcess::MergedChannels);
        // tar takes signals as any program does: QProcess hands it the caller's signal
        // mask, and a caller may hold some signals blocked for a thread of its own.
        tar_.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        connect(&tar_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            ended(status == QProcess::NormalExit && code == 0);
        });
        connect(&tar_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) ended(false);
        });
    }

    ~Unpacking() override {
        // Stopped before it ended: tar goes first, then what it wrote.
        tar_.disconnect(this);
        if (tar_.state() != QProcess::NotRunning) {
            tar_.kill();
            tar_.waitForFinished(1000);
        }
        if (!staging_.isEmpty()) QDir(staging_).removeRecursively();
    }

    void start(const QString& archive) {
        // GNU tar refuses absolute names and ".." members; the archive was signature-checked.
        tar_.setArguments({QStringLiteral("--extract"), QStringLiteral("--no-same-owner"), QStringLiteral("--file"),
                           archive, QStringLiteral("--directory"), staging_});
        tar_.start();
    }

private:
    void ended(bool unpacked) {
        if (!done_) return;
        const PortableInstall::Unpacked done = std::move(done_);
        done_ = nullptr;
        QString staging = std::exchange(staging_, QString());
        const QDir staged(staging);
        const QFileInfo stagedProgram(staged.filePath(program_));
        QString error;
        if (!unpacked) {
            error = QCoreApplication::translate("PortableInstall", "The update could not be unpacked.");
        } else if (!QFileInfo(staged.filePath(PortableInstall::markerName)).isFile() || !stagedProgram.isFile() ||
                   !stagedProgram.isExecutable()) {
            error = QCoreApplication::translate("PortableInstall", "The update does not contain the program.");
        }
        if (!error.isEmpty()) {
            QDir(staging).removeRecursively();
            done(std::nullopt, error);
            return;
        }
        done(staging, QString());
    }

    QProcess tar_;
    QString staging_;
    QString program_;
    PortableInstall::Unpacked done_;
};

}  // namespace

std::unique_ptr<QObject> PortableInstall::unpack(const QString& archive, Unpacked done) const {
    QDir parent(root);
    parent.cdUp();
    QTemporaryDir staging(parent.filePath(QStringLiteral(".%1.update-XXXXXX").arg(QFileInfo(root).fileName())));
    if (!staging.isValid()) {
        const QString error = tr("The update could not be unpacked: %1").arg(staging.errorString());
        // Answered from the event loop, like every other ending.
        auto failed = std::make_unique<QObject>();
        QTimer::singleShot(0, failed.get(), [done = std::move(done), error] { done(std::nullopt, error); });
        return failed;
    }
    staging.setAutoRemove(false);
    auto unpacking = std::make_unique<Unpacking>(staging.path(), program, std::move(done));
    unpacking->start(archive);
    return unpacking;
}

bool PortableInstall::replace(const QString& staged, QString& error) const {
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(root);
    // The staging folder was made private (0700); the new copy takes the install folder's
    // own permissions, so a copy shared with a group or everyone stays shared.
    struct stat install {};
    if (::stat(to.constData(), &install) != 0 || ::chmod(from.constData(), install.st_mode & 07777) != 0) {
        error = tr("The program could not be replaced: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Swap the two folders in one step where the file system can; the old copy then sits
    // where the staged one was.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        QDir(staged).removeRecursively();
        return true;
    }
    const QString aside = root + QStringLiteral(".old");
    QDir(aside).removeRecursively();
    if (::rename(to.constData(), QFile::encodeName(aside).constData()) != 0) {
        error = tr("The program could not be replaced: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        error = tr("The program could not be replaced: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::rename(QFile::encodeName(aside).constData(), to.constData());
        return false;
    }
    QDir(aside).removeRecursively();
    return true;
}

}  // namespace lumograph::updates
