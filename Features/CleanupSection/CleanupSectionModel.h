#pragma once

#include "Features/Review/ReviewStore.h"
#include "Features/SystemCleanup/SystemCleanupModel.h"
#include "Features/Trash/TrashModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kelvarin {

// What the Cleanup section is shown with: the navigation state whose Cleanup page picks the page,
// the System Cleanup and Trash models, the Review store and the way to Recovery. It also hands a
// group an Overview link asked for over to the System Cleanup model, once that page is showing.
//
// The navigator sits above the sections, so it is reached by its properties: `cleanupPage`
// ("system" or "trash") and `cleanupArrival` (a group's key, empty for none), each with a notify
// signal. The System Cleanup model takes the group as its `selection` and `arrival`.
class CleanupSectionModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(QString page READ page WRITE choosePage NOTIFY pageChanged)
    Q_PROPERTY(kelvarin::SystemCleanupModel* systemCleanup READ systemCleanup NOTIFY systemCleanupChanged)
    Q_PROPERTY(kelvarin::TrashModel* trash READ trash CONSTANT)
    Q_PROPERTY(kelvarin::ReviewStore* review READ review CONSTANT)

public:
    struct Parts {
        QObject* navigator = nullptr;
        SystemCleanupModel* systemCleanup = nullptr;
        TrashModel* trash = nullptr;
        ReviewStore* review = nullptr;
        std::function<void()> openRecovery;
    };

    explicit CleanupSectionModel(Parts parts, QObject* parent = nullptr);

    QString page() const;
    // Writes the navigator's page, which stores it at once.
    void choosePage(const QString& page);
    SystemCleanupModel* systemCleanup() const { return systemCleanup_; }
    // The System Cleanup model lands later than the section: a pending arrival waits for it.
    void setSystemCleanup(SystemCleanupModel* model);
    TrashModel* trash() const { return trash_; }
    ReviewStore* review() const { return review_; }

    // The System Cleanup page came into view or left it; while it shows, arrivals are handed over.
    Q_INVOKABLE void setSystemPageShown(bool shown);
    Q_INVOKABLE void openRecovery() const {
        if (openRecovery_)
            openRecovery_();
    }

Q_SIGNALS:
    void pageChanged();
    void systemCleanupChanged();

private Q_SLOTS:
    // Sets the System Cleanup model's selection and arrival to the pending group, then clears it.
    void handOverArrival();

private:
    QPointer<QObject> navigator_;
    QPointer<SystemCleanupModel> systemCleanup_;
    TrashModel* trash_ = nullptr;
    ReviewStore* review_ = nullptr;
    std::function<void()> openRecovery_;
    bool systemPageShown_ = false;
};

} // namespace kelvarin
