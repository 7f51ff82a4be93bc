/*
 * Carries settings reads and change signals over the session bus, whose connection is checked once
 * at construction. A read goes out as an asynchronous call whose watcher hands the reply to the
 * caller's function; a change signal comes in through a slot and is emitted again as
 * settingChanged. Both routes pass the value through unwrap, so the extra wrapping reaches
 * neither.
 */
#include "AppearancePortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace kelvarin {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

// Read() wraps the value in one variant more than it says on older portals.
QVariant unwrap(QVariant value) {
    // Peels until the content is no D-Bus variant, so the depth does not matter: a 1 wrapped twice
    // takes two turns, a bare 1 none.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

class DBusAppearancePortal final : public AppearancePortal {
    Q_OBJECT
public:
    DBusAppearancePortal() {
        bus_ = QDBusConnection::sessionBus().isConnected();
        // The slot takes the whole message: QtDBus does not connect a slot with a QDBusVariant
        // argument, and the change would never arrive.
        if (bus_)
            QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("SettingChanged"),
                                                  this, SLOT(onSettingChanged(QDBusMessage)));
    }

    void read(const QString& group, const QString& key, std::function<void(QVariant)> answer) override {
        if (!bus_)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
        call << group << key;
        // The portal owns the watcher, so destroying the portal before the reply also drops the
        // answer. A call without a reply after 2000 ms finishes as an error, which the caller gets
        // as an invalid value.
        auto* watcher =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [answer = std::move(answer)](QDBusPendingCallWatcher* w) {
                    QDBusPendingReply<QVariant> reply = *w;
                    w->deleteLater();
                    answer(reply.isError() ? QVariant() : unwrap(reply.value()));
                });
    }

private slots:
    void onSettingChanged(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        // Group, key and value are taken by position, so a message of another length is ignored.
        if (arguments.size() != 3)
            return;
        emit settingChanged(arguments.at(0).toString(), arguments.at(1).toString(), unwrap(arguments.at(2)));
    }

private:
    bool bus_ = false;
};

} // namespace

std::unique_ptr<AppearancePortal> makeDBusAppearancePortal() {
    return std::make_unique<DBusAppearancePortal>();
}

} // namespace kelvarin

#include "AppearancePortal.moc"
