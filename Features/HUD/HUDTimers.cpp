/*
 * Time-driven state for QML, with the interface clock as the source of both time and timers. The
 * repeating objects ask for one timer at a time, recompute their value when it fires, and ask for
 * the next only while something still has to move. Values are compared before a signal goes out,
 * so an unchanged sample notifies nobody. Sleeping clocks report their steps to one registry
 * shared by the process, and watches turn its signals into whether art inside their backdrop sways
 * and when to copy it.
 */
#include "HUDTimers.h"

#include "HUDReadout.h"
#include "Theme.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

namespace kelvarin {

void ScanFinishing::setPhase(const QString& phase) {
    // An unset phase equals an empty one, so the flag is needed for an empty first phase to count
    // as seen.
    if (phase_ == phase && seen_)
        return;
    const QString old = phase_;
    const bool first = !seen_;
    phase_ = phase;
    seen_ = true;
    emit phaseChanged();
    // The phase present when the view is first shown is no transition.
    if (first || old != QLatin1String("scanning") || phase != QLatin1String("done"))
        return;
    setActive(true);
    // With nine held, the oldest goes before the tenth is added, so the list stays at nine or
    // fewer.
    if (timers_.size() > 8)
        timers_.erase(timers_.begin()); // long fired; keeps the list short
    timers_.push_back(InterfaceClock::current().after(duration, [this] { setActive(false); }));
}

void ScanFinishing::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    emit activeChanged();
}

void ElapsedClock::setStartedAt(const QDateTime& at) {
    if (startedAt_ == at)
        return;
    startedAt_ = at;
    refresh();
}

void ElapsedClock::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged();
    // While QML is still setting properties the start may be missing; componentComplete() then
    // does the first tick.
    if (complete_)
        tick();
}

void ElapsedClock::componentComplete() {
    complete_ = true;
    tick();
}

void ElapsedClock::refresh() {
    const QDateTime now = InterfaceClock::current().wall();
    const QDateTime start = startedAt_.isValid() ? startedAt_ : now;
    const QString text = QString::fromStdString(HUDReadout::elapsed(double(start.msecsTo(now)) / 1000.0));
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
}

// Refreshes before looking at running_, so stopping freezes the text at the moment of the stop and
// not at the last whole tick.
void ElapsedClock::tick() {
    refresh();
    timer_ = running_ ? InterfaceClock::current().after(1.0, [this] { tick(); }) : nullptr;
}

SleepingClock::SleepingClock(QObject* parent)
    : QObject(parent), state_(InterfaceClock::current().monotonic()) {
    connect(&Theme::instance(), &Theme::accessibilityChanged, this, [this] { schedule(); });
}

SleepingClock::~SleepingClock() {
    // The registry is keyed by address, so the entry must go before another object can take the
    // same one.
    SwayingArt::instance().stopped(this);
}

SleepingClockState::Environment SleepingClock::environment() const {
    return {.isLive = isLive_,
            .reduceMotion = Theme::instance().reduceMotion(),
            .windowInactive = !windowActive_};
}

void SleepingClock::setIsLive(bool live) {
    if (isLive_ == live)
        return;
    isLive_ = live;
    emit environmentChanged();
    schedule();
}

void SleepingClock::setWindowActive(bool active) {
    if (windowActive_ == active)
        return;
    windowActive_ = active;
    emit environmentChanged();
    // Coming back from an inactive window wakes the art.
    if (active)
        wake();
    schedule();
}

void SleepingClock::wake() {
    if (state_.startSway(InterfaceClock::current().monotonic()))
        armSettle();
    schedule();
}

void SleepingClock::componentComplete() {
    armSettle();
    schedule();
}

void SleepingClock::armSettle() {
    settleTimer_ = InterfaceClock::current().after(SleepingClockState::swayPeriod, [this] {
        state_.settle(InterfaceClock::current().monotonic());
        // Takes the resting sample and, once the sway is over, lets go of the sample timer and the
        // registry entry.
        schedule();
    });
}

void SleepingClock::sample() {
    const SleepingTick tick = state_.tick(InterfaceClock::current().monotonic(), environment());
    if (tick == tick_)
        return;
    tick_ = tick;
    emit tickChanged();
}

// Samples even when no step will follow, so a change of environment is published before the clock
// rests. While swaying it asks for a single step, and step() comes back here to ask for the next.
void SleepingClock::schedule() {
    sample();
    const bool swaying = state_.isSwaying(environment());
    if (!swaying)
        SwayingArt::instance().stopped(this);
    sampleTimer_ = swaying ? InterfaceClock::current().atNextAmbientStep([this] { step(); }) : nullptr;
}

void SleepingClock::step() {
    // Reported before schedule(), which may find the sway over and withdraw the entry; the other
    // way round, a resting clock would stay registered.
    SwayingArt::instance().stepped(this, qobject_cast<QQuickItem*>(parent()));
    schedule();
}

SwayingArt& SwayingArt::instance() {
    // Never destroyed: clocks may go away after the application object.
    static auto* art = new SwayingArt;
    return *art;
}

void SwayingArt::stepped(const QObject* clock, QQuickItem* art) {
    const auto found = stepping_.find(clock);
    if (found == stepping_.end() || found->second != art) {
        stepping_[clock] = art;
        // Sent before copyDue, so a watch has already updated its swaying flag when it decides
        // whether to pass the copy on.
        emit changed();
    }
    const double now = InterfaceClock::current().monotonic();
    // Half a step of tolerance lets a step that lands just short of 2 s count, instead of waiting
    // for the one after. A reading behind the last copy is due as well, or no copy would come
    // until the clock caught up.
    if (now < copiedAt_ || now - copiedAt_ >= copyInterval - InterfaceClock::ambientStep / 2) {
        copiedAt_ = now;
        emit copyDue();
    }
}

void SwayingArt::stopped(const QObject* clock) {
    // Resting clocks call this on every schedule; only the call that really removes an entry is
    // announced.
    if (stepping_.erase(clock))
        emit changed();
}

bool SwayingArt::within(const QQuickItem* backdrop) const {
    if (!backdrop)
        return false;
    // Climbs the visual parents from each art. A null item, from a destroyed art or a clock whose
    // parent is no item, ends its climb at once.
    for (const auto& [clock, art] : stepping_)
        for (const QQuickItem* item = art; item; item = item->parentItem())
            if (item == backdrop)
                return true;
    return false;
}

SwayWatch::SwayWatch(QObject* parent) : QObject(parent) {
    connect(&SwayingArt::instance(), &SwayingArt::changed, this, &SwayWatch::refresh);
    connect(&SwayingArt::instance(), &SwayingArt::copyDue, this, [this] {
        // The registry's copyDue comes from any stepping art, so watches with none inside their
        // backdrop drop it.
        if (swaying_)
            emit copyDue();
    });
}

void SwayWatch::setBackdrop(QQuickItem* backdrop) {
    if (backdrop_ == backdrop)
        return;
    backdrop_ = backdrop;
    emit backdropChanged();
    refresh();
}

void SwayWatch::refresh() {
    const bool swaying = SwayingArt::instance().within(backdrop_);
    if (swaying_ == swaying)
        return;
    swaying_ = swaying;
    emit swayingChanged();
}

AmbientPulse::AmbientPulse(QObject* parent) : QObject(parent) {
    connect(&Theme::instance(), &Theme::accessibilityChanged, this, [this] { schedule(); });
}

// Each key owns one segment, the last leading back to the first. With keys 1, 0.5, 0.8 and a
// segment of 2, t = 5 lies in a cycle of 6 at 2.5 segments: from 0.8 towards 1, halfway, which
// eases to 0.5 and gives 0.9.
double AmbientPulse::valueAt(const QList<double>& keys, double segment, double t) {
    if (keys.isEmpty())
        return 0;
    // Written as negated comparisons so that NaN also ends here, before the division.
    if (keys.size() == 1 || !(segment > 0) || !(t > 0))
        return keys.front();
    const double cycle = segment * double(keys.size());
    const double within = std::fmod(t, cycle) / segment;
    const auto index = qsizetype(within);
    // Rounding in the division can bring the index up to the number of keys; the clamp keeps this
    // read in range.
    const double from = keys[std::min(index, keys.size() - 1)];
    const double to = keys[(index + 1) % keys.size()];
    const double progress = within - double(index);
    const double eased = 0.5 - 0.5 * std::cos(progress * M_PI);
    return from + (to - from) * eased;
}

void AmbientPulse::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged();
    // A restart begins at the first key again. Changing keys or segment leaves this time alone, so
    // the new curve is read at the time already elapsed.
    startedAt_ = InterfaceClock::current().monotonic();
    schedule();
}

void AmbientPulse::setKeys(const QList<double>& keys) {
    if (keys_ == keys)
        return;
    keys_ = keys;
    emit keysChanged();
    schedule();
}

void AmbientPulse::setSegment(double seconds) {
    if (segment_ == seconds)
        return;
    segment_ = seconds;
    emit keysChanged();
    schedule();
}

void AmbientPulse::componentComplete() {
    complete_ = true;
    startedAt_ = InterfaceClock::current().monotonic();
    schedule();
}

void AmbientPulse::setItem(QQuickItem* item) {
    if (item_ == item)
        return;
    // The old item's signals must go first, or it would still reschedule a pulse that no longer
    // follows it.
    disconnect(itemVisible_);
    disconnect(itemWindow_);
    item_ = item;
    if (item) {
        itemVisible_ = connect(item, &QQuickItem::visibleChanged, this, [this] { schedule(); });
        itemWindow_ = connect(item, &QQuickItem::windowChanged, this, [this] { followWindow(); });
    }
    followWindow();
    emit itemChanged();
}

// Runs again whenever the item moves to another window, since activity and visibility belong to
// the window and not to the item.
void AmbientPulse::followWindow() {
    disconnect(windowActive_);
    disconnect(windowVisibility_);
    if (QQuickWindow* window = item_ ? item_->window() : nullptr) {
        windowActive_ = connect(window, &QWindow::activeChanged, this, [this] { schedule(); });
        windowVisibility_ = connect(window, &QWindow::visibilityChanged, this, [this] { schedule(); });
    }
    schedule();
}

bool AmbientPulse::shown() const {
    if (!item_)
        return true;
    const QQuickWindow* window = item_->window();
    return item_->isVisible() && window && window->isActive() && window->visibility() != QWindow::Minimized &&
           window->visibility() != QWindow::Hidden;
}

bool AmbientPulse::moves() const {
    return complete_ && running_ && keys_.size() > 1 && !Theme::instance().reduceMotion() && shown();
}

// Entry point for every change of condition and for each ambient step. The start time is kept
// while resting, so a pulse shown again continues where it would have been by then.
void AmbientPulse::schedule() {
    if (!moves()) {
        sampleTimer_ = nullptr;
        setValue(keys_.isEmpty() ? 0 : keys_.front());
        return;
    }
    setValue(valueAt(keys_, segment_, InterfaceClock::current().monotonic() - startedAt_));
    sampleTimer_ = InterfaceClock::current().atNextAmbientStep([this] { schedule(); });
}

void AmbientPulse::setValue(double value) {
    if (value_ == value)
        return;
    value_ = value;
    emit valueChanged();
}

} // namespace kelvarin
