#include "single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QUrl>

#include <unistd.h>

namespace lumograph::ui {

namespace {
constexpr quint32 magic = 0x4c4d4731;  // "LMG1"
}

QString SingleInstance::serverName(const QString& storageRoot) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(storageRoot).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumograph-") + QString::number(static_cast<qulonglong>(::getuid())) + QLatin1Char('-') +
           QString::fromLatin1(hash);
}

bool SingleInstance::forward(const QString& name, const QStringList& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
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
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > maximumBytes) socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > maximumBytes) return;
            QDataStream stream(*buffer);
            quint32 header = 0;
            QStringList paths;
            stream >> header >> paths;
            if (stream.status() != QDataStream::Ok || header != magic) return;
            QStringList accepted;
            for (const QString& path : paths)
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
