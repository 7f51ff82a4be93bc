#pragma once

#include "DesignSystem/SleepingClockState.h"
#include "InterfaceClock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
Q_MOC_INCLUDE(<QQuickItem>)

#include <map>
#include <memory>
#include <vector>

namespace kelvarin {

// Raises `active` for 1.5 s when its session goes from scanning to done, so the screen plays
// its finishing state (the gate's full bar) first:
//   ScanFinishing { id: finishing; phase: session.phaseName }  HUDGate { isFinishing: finishing.active }
// Two finishes within 1.5 s run two timers; the first to fire clears the flag.
class ScanFinishing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    static constexpr double duration = 1.5;
    using QObject::QObject;

    QString phase() const { return phase_; }
    void setPhase(const QString& phase);
    bool active() const { return active_; }

signals:
    void phaseChanged();
    void activeChanged();

private:
    void setActive(bool active);
    QString phase_;
    bool seen_ = false;
    bool active_ = false;
    std::vector<std::unique_ptr<ClockTimer>> timers_;
};

// The Elapsed readout's text, elapsed since `startedAt` (or 0 without it), ticking every second.
class ElapsedClock : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QDateTime startedAt READ startedAt WRITE setStartedAt NOTIFY textChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    using QObject::QObject;

    QDateTime startedAt() const { return startedAt_; }
    void setStartedAt(const QDateTime& at);
    bool running() const { return running_; }
    void setRunning(bool running);
    QString text() const { return text_; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void textChanged();
    void runningChanged();

private:
    void tick();
    void refresh();
    QDateTime startedAt_;
    bool running_ = true;
    bool complete_ = false;
    QString text_ = QStringLiteral("00:00");
    std::unique_ptr<ClockTimer> timer_;
};

// Drives the idle art: it sways for 30 s after it is shown or woken, then rests in the pose it
// reached; it never moves with reduce motion, pauses while its window is inactive, and stays
// still when not live. Samples at most 12 times a second, and not at all while it rests.
class SleepingClock : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool isLive READ isLive WRITE setIsLive NOTIFY environmentChanged)
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY environmentChanged)
    Q_PROPERTY(double time READ time NOTIFY tickChanged)
    Q_PROPERTY(bool moves READ moves NOTIFY tickChanged)
    Q_PROPERTY(bool sways READ sways NOTIFY tickChanged)
public:
    explicit SleepingClock(QObject* parent = nullptr);

    bool isLive() const { return isLive_; }
    void setIsLive(bool live);
    bool windowActive() const { return windowActive_; }
    void setWindowActive(bool active);
    double time() const { return tick_.time; }
    bool moves() const { return tick_.moves; }
    bool sways() const { return tick_.sways; }

    // Pointer movement over the art, or the pointer leaving it.
    Q_INVOKABLE void wake();

    void classBegin() override {}
    void componentComplete() override;

    ~SleepingClock() override;

signals:
    void environmentChanged();
    void tickChanged();

private:
    SleepingClockState::Environment environment() const;
    void sample();
    void schedule();
    void step();
    void armSettle();

    SleepingClockState state_;
    SleepingTick tick_;
    bool isLive_ = true;
    bool windowActive_ = true;
    std::unique_ptr<ClockTimer> settleTimer_;
    std::unique_ptr<ClockTimer> sampleTimer_;
};

// The idle art that sways now, stepping on the ambient grid: the item around each stepping clock.
// A copy of what lies behind (the frosted material) follows such art at a capped rate, not step
// by step. A clock counts from its first step until it rests, stops or goes away, so a clock
// that never steps (a hand-driven one) holds nothing back.
class SwayingArt : public QObject {
    Q_OBJECT
public:
    // How often copies of swaying art are taken again: all at once, at a step of the art, so
    // they cost no frame of their own.
    static constexpr double copyInterval = 2.0;

    static SwayingArt& instance();

    // A clock took a step (`art` is the item it drives) or stopped.
    void stepped(const QObject* clock, QQuickItem* art);
    void stopped(const QObject* clock);
    // Whether stepping art lies inside `backdrop` (or is it).
    bool within(const QQuickItem* backdrop) const;

signals:
    void changed();
    void copyDue();

private:
    std::map<const QObject*, QPointer<QQuickItem>> stepping_;
    double copiedAt_ = -copyInterval;
};

// Whether idle art inside `backdrop` sways now, and when a copy of it is due:
//   SwayWatch { id: sway; backdrop: material.behind; onCopyDue: copy.scheduleUpdate() }
//   ShaderEffectSource { id: copy; live: !sway.swaying }
class SwayWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(bool swaying READ swaying NOTIFY swayingChanged)
public:
    explicit SwayWatch(QObject* parent = nullptr);

    QQuickItem* backdrop() const { return backdrop_; }
    void setBackdrop(QQuickItem* backdrop);
    bool swaying() const { return swaying_; }

signals:
    void backdropChanged();
    void swayingChanged();
    // While swaying, once every `SwayingArt::copyInterval`.
    void copyDue();

private:
    void refresh();
    QPointer<QQuickItem> backdrop_;
    bool swaying_ = false;
};

// A looping ambient pulse (a glow breathing, an ember flickering) through keyframes with in-out
// easing, `segment` seconds from one key to the next and back to the first. It samples through
// the interface clock at most 12 times a second, and only while `running` and motion is allowed:
// an endless animation would make the scene graph draw every frame, even behind other views.
// At rest it reads the first key. With an `item`, it also rests while that item is hidden or its
// window is hidden, minimised or inactive.
class AmbientPulse : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QList<double> keys READ keys WRITE setKeys NOTIFY keysChanged)
    Q_PROPERTY(double segment READ segment WRITE setSegment NOTIFY keysChanged)
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
public:
    static constexpr double sampleInterval = InterfaceClock::ambientStep;

    explicit AmbientPulse(QObject* parent = nullptr);

    bool running() const { return running_; }
    void setRunning(bool running);
    QList<double> keys() const { return keys_; }
    void setKeys(const QList<double>& keys);
    double segment() const { return segment_; }
    void setSegment(double seconds);
    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    double value() const { return value_; }

    // The pulse's value `t` seconds after it started.
    static double valueAt(const QList<double>& keys, double segment, double t);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void runningChanged();
    void keysChanged();
    void itemChanged();
    void valueChanged();

private:
    bool shown() const;
    bool moves() const;
    void followWindow();
    void schedule();
    void setValue(double value);

    QList<double> keys_{1.0};
    double segment_ = 1.0;
    bool running_ = false;
    bool complete_ = false;
    double startedAt_ = 0;
    double value_ = 1.0;
    QPointer<QQuickItem> item_;
    QMetaObject::Connection itemVisible_, itemWindow_, windowActive_, windowVisibility_;
    std::unique_ptr<ClockTimer> sampleTimer_;
};

} // namespace kelvarin
