#include "Features/Shell/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

namespace kelvarin {
namespace {

Q_LOGGING_CATEGORY(instanceLog, "com.vostrel.Bralvik.shell")

} // namespace

const QString SingleInstance::objectPath = QStringLiteral("/com/vostrel/Bralvik");

SingleInstance::Outcome SingleInstance::decide(const Facts& facts) {
    if (!facts.busConnected)
        return Outcome::alone;
    if (facts.registered)
        return Outcome::first;
    return facts.ownerAnswered ? Outcome::handedOver : Outcome::alone;
}

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus, const QString& name, int timeoutMs) {
    Facts facts{.busConnected = bus.isConnected() && bus.interface() != nullptr};
    if (!facts.busConnected)
        return {decide(facts), nullptr};
    std::unique_ptr<SingleInstance> owner(new SingleInstance(bus, name));
    // The object first, so a launch that finds the name taken always finds someone to ask.
    const bool exported = bus.registerObject(objectPath, owner.get(), QDBusConnection::ExportScriptableSlots);
    const auto registered = bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
    facts.registered =
        exported && registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered;
    if (facts.registered) {
        owner->ownsName_ = true;
        return {decide(facts), std::move(owner)};
    }
    owner.reset();

    QDBusMessage activate = QDBusMessage::createMethodCall(
        name, objectPath, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    const QDBusMessage reply = bus.call(activate, QDBus::BlockWithGui, timeoutMs);
    facts.ownerAnswered = reply.type() == QDBusMessage::ReplyMessage;
    const Outcome outcome = decide(facts);
    if (outcome == Outcome::alone)
        qCWarning(instanceLog, "Another copy holds %s but did not answer (%s); starting anyway",
                  qUtf8Printable(name), qUtf8Printable(reply.errorMessage()));
    return {outcome, nullptr};
}

SingleInstance::SingleInstance(QDBusConnection bus, QString name)
    : bus_(std::move(bus)), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (!bus_.isConnected())
        return;
    bus_.unregisterObject(objectPath);
    if (ownsName_)
        bus_.unregisterService(name_);
}

void SingleInstance::Activate(const QVariantMap&) {
    emit activationRequested();
}

} // namespace kelvarin
