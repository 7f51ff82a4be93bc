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
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

class DBusAppearancePortal final : public AppearancePortal {
    Q_OBJECT
public:
    DBusAppearancePortal() {
        bus_ = QDBusConnection::sessionBus().isConnected();
        if (bus_)
            QDBusConnection::sessionBus().connect(service, path, interface, QStringLiteral("SettingChanged"),
                                                  this,
                                                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }

    void read(const QString& group, const QString& key, std::function<void(QVariant)> answer) override {
        if (!bus_)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
        call << group << key;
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
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        emit settingChanged(group, key, unwrap(value.variant()));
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
