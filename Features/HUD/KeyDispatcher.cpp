/*
 * Routes Escape, Return and Enter in a window to one claim. A dispatcher filters its window's
 * events, turns its registered claims into plain entries, lets pickClaim choose and emits the
 * chosen claim's signal. Claims find the dispatcher through a registry keyed by window. Either
 * side may come first: a claim looks again when its item changes window and when the hub reports
 * that some dispatcher changed its window.
 */
#include "KeyDispatcher.h"

#include <QKeyEvent>
#include <QQuickItem>

#include <vector>

namespace kelvarin {

namespace {

QHash<QQuickWindow*, KeyDispatcher*>& registry() {
    static QHash<QQuickWindow*, KeyDispatcher*> map;
    return map;
}

// Claims made before their window's dispatcher look again when one is installed.
class DispatcherHub final : public QObject {
    Q_OBJECT
public:
    static DispatcherHub& instance() {
        // Never deleted, since a dispatcher's destructor can still emit through it however late it
        // runs.
        static DispatcherHub* hub = new DispatcherHub;
        return *hub;
    }
signals:
    void installed();
};

// One counter serves the claims of all windows; it starts at 1, and a higher number means later.
std::uint64_t nextOrder() {
    static std::uint64_t order = 0;
    return ++order;
}

} // namespace

KeyDispatcher::KeyDispatcher(QObject* parent) : QObject(parent) {}

KeyDispatcher::~KeyDispatcher() {
    setWindow(nullptr);
}

KeyDispatcher* KeyDispatcher::install(QQuickWindow* window) {
    if (!window)
        return nullptr;
    if (KeyDispatcher* existing = of(window))
        return existing;
    auto* dispatcher = new KeyDispatcher(window);
    dispatcher->setWindow(window);
    return dispatcher;
}

KeyDispatcher* KeyDispatcher::of(QQuickWindow* window) {
    return window ? registry().value(window) : nullptr;
}

void KeyDispatcher::setWindow(QQuickWindow* window) {
    if (window_ == window)
        return;
    if (window_) {
        window_->removeEventFilter(this);
        // Another dispatcher may have taken this window since, and its entry must stay.
        if (registry().value(window_) == this)
            registry().remove(window_);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        registry().insert(window_, this);
    }
    emit windowChanged();
    // Comes after the registry is updated, because each listening claim looks its dispatcher up
    // again at once. Claims whose answer is unchanged do nothing.
    emit DispatcherHub::instance().installed();
}

void KeyDispatcher::componentComplete() {
    // Declared inside a window without naming it: the window it sits in.
    if (!window_)
        if (auto* item = qobject_cast<QQuickItem*>(parent()))
            setWindow(item->window());
    if (!window_)
        setWindow(qobject_cast<QQuickWindow*>(parent()));
}

void KeyDispatcher::add(KeyClaim* claim) {
    if (!claims_.contains(claim))
        claims_.append(claim);
}

void KeyDispatcher::remove(KeyClaim* claim) {
    claims_.removeAll(claim);
}

bool KeyDispatcher::dispatch(ClaimedKey key) {
    // Destroyed claims leave null pointers. They go first, so that every claim can be dereferenced
    // and an index into entries is also an index into claims_.
    claims_.removeAll(nullptr);
    std::vector<KeyClaimEntry> entries;
    entries.reserve(claims_.size());
    for (const auto& claim : claims_)
        entries.push_back(claim->entry());
    const auto picked = pickClaim(entries, key);
    if (!picked)
        return false;
    KeyClaim* claim = claims_[qsizetype(*picked)];
    // The claim has already won here, so lower layers are not asked; false only sends the key on
    // to the focused item.
    if (claim->passesToFocus())
        return false;
    if (key == ClaimedKey::escape)
        emit claim->escapePressed();
    else
        emit claim->returnPressed();
    return true;
}

bool KeyDispatcher::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the window is destroyed, comparing with it would cast a half-gone object.
    if (event->type() == QEvent::KeyPress && watched == window_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modified keys (Shift+Return in a text area) stay with the focused item.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        // Enter on the numeric pad carries KeypadModifier, which is masked out above so that it
        // counts as unmodified.
        if (mods == Qt::NoModifier) {
            if (key->key() == Qt::Key_Escape && dispatch(ClaimedKey::escape))
                return true;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && dispatch(ClaimedKey::enter))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

KeyClaim::KeyClaim(QObject* parent) : QObject(parent), order_(nextOrder()) {}

KeyClaim::~KeyClaim() {
    setRegistered(nullptr);
}

void KeyClaim::setLayer(Layer layer) {
    if (layer_ == layer)
        return;
    layer_ = layer;
    emit changed();
}

void KeyClaim::setPriority(int priority) {
    if (priority_ == priority)
        return;
    priority_ = priority;
    emit changed();
}

// With equal claims A (order 1) and B (order 2), B wins; turning A off and on gives it order 3,
// and A wins. Turning off leaves the order alone.
void KeyClaim::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // A claim that turns on comes to the top of its equals, as a newly opened layer would.
    if (enabled_)
        order_ = nextOrder();
    emit changed();
}

void KeyClaim::setKeys(Keys keys) {
    if (keys_ == keys)
        return;
    keys_ = keys;
    emit changed();
}

void KeyClaim::setPassesToFocus(bool passes) {
    if (passesToFocus_ == passes)
        return;
    passesToFocus_ = passes;
    emit changed();
}

void KeyClaim::setDispatcher(KeyDispatcher* dispatcher) {
    if (dispatcher_ == dispatcher)
        return;
    dispatcher_ = dispatcher;
    emit dispatcherChanged();
    attach();
}

// The casts rely on Layer listing the same layers in the same order as KeyLayer, and on Key using
// the same bits as ClaimedKey. Change them together.
KeyClaimEntry KeyClaim::entry() const {
    return {.layer = static_cast<KeyLayer>(layer_),
            .priority = priority_,
            .order = order_,
            .enabled = enabled_,
            .keys = static_cast<std::uint8_t>(keys_.toInt())};
}

void KeyClaim::componentComplete() {
    if (auto* item = qobject_cast<QQuickItem*>(parent()))
        windowWatch_ = connect(item, &QQuickItem::windowChanged, this, &KeyClaim::attach);
    connect(&DispatcherHub::instance(), &DispatcherHub::installed, this, &KeyClaim::attach);
    attach();
}

// A dispatcher named explicitly wins over the window's; setting it back to null returns to the
// lookup. Without a parent item or a dispatcher for its window, the claim ends up registered
// nowhere.
void KeyClaim::attach() {
    if (dispatcher_)
        return setRegistered(dispatcher_);
    auto* item = qobject_cast<QQuickItem*>(parent());
    setRegistered(item ? KeyDispatcher::of(item->window()) : nullptr);
}

void KeyClaim::setRegistered(KeyDispatcher* dispatcher) {
    if (registered_ == dispatcher)
        return;
    // Leaves the old dispatcher before joining the new one, so two never ask the same claim. If
    // the old one was destroyed, the QPointer is null and there is nothing to leave.
    if (registered_)
        registered_->remove(this);
    registered_ = dispatcher;
    if (registered_)
        registered_->add(this);
}

} // namespace kelvarin

#include "KeyDispatcher.moc"
