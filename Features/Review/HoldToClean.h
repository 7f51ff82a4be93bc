#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelvarin {

class ClockTimer;

// The press-and-hold that starts a clean run when one-way items are selected. The view feeds it
// pointer and Return key events; only a hold that lasts `holdDuration` emits `clean`. The timer runs
// on the HUD's InterfaceClock, so tests drive it by hand. Assistive technologies cannot hold: their
// press action asks for confirmation, and only the confirmation's "Clean" emits `clean`.
class HoldToClean : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int oneWayCount READ oneWayCount WRITE setOneWayCount NOTIFY countsChanged)
    Q_PROPERTY(int totalCount READ totalCount WRITE setTotalCount NOTIFY countsChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
    // The last hold ran its full time: the fire goes out at once instead of shrinking. Set before
    // `holding` turns false, so a view's animation can read it.
    Q_PROPERTY(bool completed READ completed NOTIFY holdingChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString labelText READ labelText NOTIFY holdingChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY countsChanged)
    Q_PROPERTY(QString confirmationTitle READ confirmationTitle NOTIFY countsChanged)
    Q_PROPERTY(double holdDuration READ holdDuration CONSTANT)
    Q_PROPERTY(double maximumMovement READ maximumMovement CONSTANT)
public:
    static constexpr double kHoldDuration = 1.5;   // seconds
    static constexpr double kMaximumMovement = 40; // points a pointer may wander during a hold

    explicit HoldToClean(QObject* parent = nullptr);
    ~HoldToClean() override;

    int oneWayCount() const { return oneWayCount_; }
    void setOneWayCount(int count);
    int totalCount() const { return totalCount_; }
    void setTotalCount(int count);
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled);
    bool holding() const { return holding_; }
    bool completed() const { return completed_; }
    bool confirming() const { return confirming_; }
    QString labelText() const;
    QString hint() const;
    QString confirmationTitle() const;
    double holdDuration() const { return kHoldDuration; }
    double maximumMovement() const { return kMaximumMovement; }

    // Pointer: a press starts the hold; a release, or a move farther than the allowed distance
    // from where it started, ends it.
    Q_INVOKABLE void pointerPressed();
    Q_INVOKABLE void pointerMoved(double dx, double dy);
    Q_INVOKABLE void pointerReleased();
    // Return key: down starts, up ends; auto-repeats are ignored. True when the event was handled.
    Q_INVOKABLE bool keyPressed(bool autoRepeat);
    Q_INVOKABLE bool keyReleased(bool autoRepeat);

    Q_INVOKABLE void beginHold(bool fromKeyboard);
    Q_INVOKABLE void cancelHold();
    Q_INVOKABLE void finishHold();

    // The accessibility press action and the answers of its confirmation.
    Q_INVOKABLE void requestConfirmation();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void dismissConfirmation();

signals:
    void countsChanged();
    void enabledChanged();
    void holdingChanged();
    void confirmingChanged();
    void clean();

private:
    void setHolding(bool holding);
    void setConfirming(bool confirming);

    int oneWayCount_ = 0;
    int totalCount_ = 0;
    bool isEnabled_ = true;
    bool holding_ = false;
    bool completed_ = false;
    bool confirming_ = false;
    std::unique_ptr<ClockTimer> timer_;
};

} // namespace kelvarin
