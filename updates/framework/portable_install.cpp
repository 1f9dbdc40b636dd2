#include "updates/framework/portable_install.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

std::optional<QString> PortableInstall::unpack(const QString& archive, QString& error) const {
    QDir parent(root);
    parent.cdUp();
    QTemporaryDir staging(parent.filePath(QStringLiteral(".%1.update-XXXXXX").arg(QFileInfo(root).fileName())));
    if (!staging.isValid()) {
        error = tr("The update could not be unpacked: %1").arg(staging.errorString());
        return std::nullopt;
    }
    // GNU tar refuses absolute names and ".." members; the archive was signature-checked.
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    tar.setArguments({QStringLiteral("--extract"), QStringLiteral("--no-same-owner"),
                      QStringLiteral("--file"), archive, QStringLiteral("--directory"), staging.path()});
    tar.setProcessChannelMode(QProcess::MergedChannels);
    tar.start();
    if (!tar.waitForFinished(-1) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        error = tr("The update could not be unpacked.");
        return std::nullopt;
    }
    const QDir staged(staging.path());
    const QFileInfo stagedProgram(staged.filePath(program));
    if (!QFileInfo(staged.filePath(markerName)).isFile() || !stagedProgram.isFile() ||
        !stagedProgram.isExecutable()) {
        error = tr("The update does not contain the program.");
        return std::nullopt;
    }
    staging.setAutoRemove(false);
    return staging.path();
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
