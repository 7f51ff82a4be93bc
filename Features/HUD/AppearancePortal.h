#pragma once

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace kelvarin {

// The desktop's settings portal (org.freedesktop.portal.Settings), read asynchronously.
class AppearancePortal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Answers once, later, on the main thread; an invalid value means no answer.
    virtual void read(const QString& group, const QString& key, std::function<void(QVariant)> answer) = 0;
signals:
    void settingChanged(const QString& group, const QString& key, const QVariant& value);
};

// The portal over the session bus; without a session bus it never asks and never answers.
std::unique_ptr<AppearancePortal> makeDBusAppearancePortal();

} // namespace kelvarin
