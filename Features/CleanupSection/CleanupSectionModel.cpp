/*
 * Ties the Cleanup section to a navigator object that it knows only by property names. The current
 * page is read from and written to the navigator, with no copy kept here. A group left in the
 * arrival property is handed to the System Cleanup model once that page is shown and its model is
 * set, in whichever order these happen.
 */
#include "Features/CleanupSection/CleanupSectionModel.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace kelvarin {

namespace {

const char* const pageProperty = "cleanupPage";
const char* const arrivalProperty = "cleanupArrival";

// Calls `method` of `receiver` on each change of `object`'s `property`; nothing when it has no
// change signal.
void onChange(QObject* object, const char* property, QObject* receiver, const char* method) {
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return;
    // `method` must be the normalized signature of a method known to Qt's meta-object system, such
    // as "pageChanged()", or the lookup finds nothing to connect.
    const QMetaObject* own = receiver->metaObject();
    QObject::connect(object, meta->property(index).notifySignal(), receiver,
                     own->method(own->indexOfMethod(method)));
}

} // namespace

CleanupSectionModel::CleanupSectionModel(Parts parts, QObject* parent)
    : QObject(parent), navigator_(parts.navigator), systemCleanup_(parts.systemCleanup), trash_(parts.trash),
      review_(parts.review), openRecovery_(std::move(parts.openRecovery)) {
    if (!navigator_)
        return;
    onChange(navigator_, pageProperty, this, "pageChanged()");
    onChange(navigator_, arrivalProperty, this, "handOverArrival()");
}

// Anything but "trash" reads as "system", including an unknown name or a missing navigator.
QString CleanupSectionModel::page() const {
    const QString page = navigator_ ? navigator_->property(pageProperty).toString() : QString();
    return page == QStringLiteral("trash") ? page : QStringLiteral("system");
}

void CleanupSectionModel::choosePage(const QString& page) {
    if (navigator_ && (page == QStringLiteral("system") || page == QStringLiteral("trash")))
        navigator_->setProperty(pageProperty, page);
}

void CleanupSectionModel::setSystemCleanup(SystemCleanupModel* model) {
    if (model == systemCleanup_)
        return;
    systemCleanup_ = model;
    // The new model is stored before the signal, so listeners already read it, and a waiting group
    // is handed over last.
    Q_EMIT systemCleanupChanged();
    handOverArrival();
}

void CleanupSectionModel::setSystemPageShown(bool shown) {
    systemPageShown_ = shown;
    handOverArrival();
}

void CleanupSectionModel::handOverArrival() {
    // Only the System Cleanup page takes a group: with the Trash page showing, it waits.
    if (!systemPageShown_ || !systemCleanup_ || !navigator_ || page() != QStringLiteral("system"))
        return;
    const QString group = navigator_->property(arrivalProperty).toString();
    if (group.isEmpty())
        return;
    systemCleanup_->setSelectionText(group);
    systemCleanup_->setArrivalText(group);
    // Cleared so that a group is delivered once. If the write signals a change, the nested call
    // finds an empty group and returns.
    navigator_->setProperty(arrivalProperty, QString());
}

} // namespace kelvarin
