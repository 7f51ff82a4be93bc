#pragma once

#include "Features/Settings/FullDiskAccess.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The Access pane's answer: unknown until checked, then whatever the probe said. Checked when the
// pane asks (as it comes on screen) and again each time the application becomes active.
class AccessProbe : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool checked READ checked NOTIFY answerChanged)
    Q_PROPERTY(bool granted READ granted NOTIFY answerChanged)
    // Linux has no settings page that grants access, so there is nothing to open.
    Q_PROPERTY(bool canOpenSettings READ canOpenSettings CONSTANT)

public:
    explicit AccessProbe(QObject* parent = nullptr);

    void setAccess(FullDiskAccess access) { access_ = std::move(access); }
    bool checked() const { return checked_; }
    bool granted() const { return granted_; }
    bool canOpenSettings() const { return false; }

    Q_INVOKABLE void check();

signals:
    void answerChanged();

private:
    FullDiskAccess access_;
    bool checked_ = false;
    bool granted_ = false;
};

} // namespace kelvarin
