#include "Features/Settings/AccessProbe.h"

#include <QGuiApplication>

namespace kelvarin {

AccessProbe::AccessProbe(QObject* parent) : QObject(parent) {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        check();
                });
}

void AccessProbe::check() {
    const bool granted = access_.canRead();
    if (checked_ && granted == granted_)
        return;
    checked_ = true;
    granted_ = granted;
    emit answerChanged();
}

} // namespace kelvarin
