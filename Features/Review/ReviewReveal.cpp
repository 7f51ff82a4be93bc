#include "Features/Review/ReviewReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace kelvarin {

QStringList ReviewReveal::fileURLs(const QStringList& paths) {
    QStringList urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    return urls;
}

QUrl ReviewReveal::fallbackFolder(const QStringList& paths) {
    if (paths.isEmpty())
        return {};
    return QUrl::fromLocalFile(QFileInfo(paths.first()).path());
}

void ReviewReveal::show(const QStringList& paths) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << fileURLs(paths) << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    const QUrl folder = fallbackFolder(paths);
    if (folder.isValid())
        QDesktopServices::openUrl(folder);
}

}  // namespace kelvarin
