#pragma once

#include "KeyLayers.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

class KeyClaim;

// The one handler of Escape and Return (and Enter) in a window. Views never bind these keys
// themselves (two shortcuts on one key are ambiguous in Qt and neither fires); they register a
// claim, and the topmost enabled claim that takes the key acts:
//   modal dialog, focused text field, Review tray (its detail first), section overlay,
//   section gate, onboarding.
//
// The main window makes one:
//   ApplicationWindow { KeyDispatcher { window: root } ... }      // or KeyDispatcher::install(window)
// A view registers a claim anywhere inside that window:
//   KeyClaim {
//       layer: KeyClaim.ReviewTray
//       priority: 1                      // optional: above other claims of the same layer
//       enabled: tray.open               // only enabled claims are asked
//       keys: KeyClaim.Escape            // Escape, Return or both (the default)
//       onEscapePressed: tray.open = false
//   }
// A claim finds its window's dispatcher through the item it sits in; `dispatcher` names one
// explicitly. A key no enabled claim takes goes on to the focused item as usual.
class KeyDispatcher : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit KeyDispatcher(QObject* parent = nullptr);
    ~KeyDispatcher() override;

    // The dispatcher of a window, made on first use and owned by the window.
    static KeyDispatcher* install(QQuickWindow* window);
    static KeyDispatcher* of(QQuickWindow* window);

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    void add(KeyClaim* claim);
    void remove(KeyClaim* claim);
    // Runs the claim that takes the key; false when none does, or when the one that takes it lets
    // the key go on to the focused item.
    bool dispatch(ClaimedKey key);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QQuickWindow> window_;
    QList<QPointer<KeyClaim>> claims_;
};

class KeyClaim : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Layer layer READ layer WRITE setLayer NOTIFY changed)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(Keys keys READ keys WRITE setKeys NOTIFY changed)
    // The claim keeps the key from the layers below and lets it go on to the focused item (a
    // control that reads the key's press and release itself) instead of signalling.
    Q_PROPERTY(bool passesToFocus READ passesToFocus WRITE setPassesToFocus NOTIFY changed)
    Q_PROPERTY(
        kelvarin::KeyDispatcher* dispatcher READ dispatcher WRITE setDispatcher NOTIFY dispatcherChanged)
public:
    enum Layer { ModalDialog, TextField, ReviewTray, SectionOverlay, SectionGate, Onboarding };
    Q_ENUM(Layer)
    enum Key { Escape = 1, Return = 2 };
    Q_DECLARE_FLAGS(Keys, Key)
    Q_FLAG(Keys)

    explicit KeyClaim(QObject* parent = nullptr);
    ~KeyClaim() override;

    Layer layer() const { return layer_; }
    void setLayer(Layer layer);
    int priority() const { return priority_; }
    void setPriority(int priority);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    Keys keys() const { return keys_; }
    void setKeys(Keys keys);
    bool passesToFocus() const { return passesToFocus_; }
    void setPassesToFocus(bool passes);
    KeyDispatcher* dispatcher() const { return dispatcher_; }
    void setDispatcher(KeyDispatcher* dispatcher);

    KeyClaimEntry entry() const;
    std::uint64_t order() const { return order_; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void escapePressed();
    void returnPressed();
    void changed();
    void dispatcherChanged();

private:
    void attach();
    void setRegistered(KeyDispatcher* dispatcher);

    Layer layer_ = SectionOverlay;
    int priority_ = 0;
    bool enabled_ = true;
    Keys keys_ = Keys(Escape | Return);
    bool passesToFocus_ = false;
    QPointer<KeyDispatcher> dispatcher_; // named explicitly
    QPointer<KeyDispatcher> registered_; // where it is registered now
    QMetaObject::Connection windowWatch_;
    std::uint64_t order_ = 0;
};

} // namespace kelvarin

Q_DECLARE_OPERATORS_FOR_FLAGS(kelvarin::KeyClaim::Keys)
