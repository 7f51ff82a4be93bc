#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace kelvarin {

// One program per user: the first launch owns the application's name on the session bus; a later
// launch asks that owner to raise its window and ends, so two copies never share one history.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Outcome {
        first,      // this launch owns the name and goes on
        handedOver, // the owner raised its window: this launch ends
        alone,      // no bus, or an owner that does not answer: go on without the name
    };
    struct Facts {
        bool busConnected = false;
        bool registered = false;    // the name was free and is now ours
        bool ownerAnswered = false; // the owner took the request to raise its window
    };
    static Outcome decide(const Facts& facts);

    struct Claim {
        Outcome outcome = Outcome::alone;
        std::unique_ptr<SingleInstance> owner; // only for `first`; releases the name when destroyed
    };
    // Claims `name` on `bus`, or asks its owner to raise its window. Waits for the owner at most
    // `timeoutMs`, running the event loop meanwhile.
    static Claim claim(QDBusConnection bus, const QString& name, int timeoutMs = 3000);

    ~SingleInstance() override;

    static const QString objectPath;

public slots:
    // The standard activation: another launch (or the desktop) asks for the window.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    void activationRequested();

private:
    SingleInstance(QDBusConnection bus, QString name);

    QDBusConnection bus_;
    QString name_;
    bool ownsName_ = false;
};

} // namespace kelvarin
