/*
 * Checks which claim gets Escape or Return when several are open at once, first as plain data and
 * then with key events in a window. The table test hands lists of entries to pickClaim, so the
 * ranking is tested without a window or QML. The other two send key presses to a QQuickWindow and
 * read what the claims' signals left behind, a log in QML or a counter in C++. They also cover
 * claims being enabled, completed before the dispatcher is installed, and deleted.
 */
#include "Features/HUD/KeyDispatcher.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <vector>

namespace kelvarin {
namespace {

// An entry's keys field is filled with the number, while pickClaim is asked for the enum value
// itself.
constexpr auto esc = static_cast<std::uint8_t>(ClaimedKey::escape);
constexpr auto ret = static_cast<std::uint8_t>(ClaimedKey::enter);

// The cases fix the ranking: layer first, then priority, then order. The dialog with order 0 beats
// the tray with order 1, and the detail with priority 1 and order 1 beats the tray with priority 0
// and order 2.
TEST(KeyLayers, TopmostEnabledClaimTakesTheKey) {
    using L = KeyLayer;
    struct Case {
        const char* name;
        // Fields a case leaves out keep their defaults; an entry counts as enabled unless it says
        // otherwise.
        std::vector<KeyClaimEntry> claims;
        ClaimedKey key;
        // The index into claims of the winner, or nullopt when no enabled entry claims the key.
        std::optional<std::size_t> picked;
    };
    const Case cases[] = {
        {"nothing open", {}, ClaimedKey::escape, std::nullopt},
        {"dialog over tray",
         {{.layer = L::reviewTray, .order = 1, .keys = esc},
          {.layer = L::modalDialog, .order = 0, .keys = esc}},
         ClaimedKey::escape,
         1},
        {"a disabled dialog lets the tray act",
         {{.layer = L::reviewTray, .keys = esc}, {.layer = L::modalDialog, .enabled = false, .keys = esc}},
         ClaimedKey::escape,
         0},
        {"text field over tray over overlay over gate over onboarding",
         {{.layer = L::onboarding, .keys = esc},
          {.layer = L::sectionGate, .keys = esc},
          {.layer = L::sectionOverlay, .keys = esc},
          {.layer = L::reviewTray, .keys = esc},
          {.layer = L::textField, .keys = esc}},
         ClaimedKey::escape,
         4},
        {"the tray's detail before the tray",
         {{.layer = L::reviewTray, .priority = 1, .order = 1, .keys = esc},
          {.layer = L::reviewTray, .priority = 0, .order = 2, .keys = esc}},
         ClaimedKey::escape,
         0},
        {"among equals the later one",
         {{.layer = L::sectionOverlay, .order = 5, .keys = esc},
          {.layer = L::sectionOverlay, .order = 9, .keys = esc}},
         ClaimedKey::escape,
         1},
        {"a claim on Escape alone lets Return through to the gate",
         {{.layer = L::sectionGate, .keys = ret}, {.layer = L::reviewTray, .keys = esc}},
         ClaimedKey::enter,
         0},
        {"no claim on Return", {{.layer = L::reviewTray, .keys = esc}}, ClaimedKey::enter, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickClaim(c.claims, c.key), c.picked);
    }
}

// sendEvent delivers before it returns, so the event can live on the stack and the caller can
// check the result on the next line.
void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(window, &event);
}

TEST(KeyDispatcher, WindowKeysReachTheTopmostClaim) {
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        Window {
            id: root
            property var log: []
            property bool dialogOpen: false
            KeyDispatcher { window: root }
            Item {
                KeyClaim { layer: KeyClaim.SectionGate; onReturnPressed: root.log.push("gate-return")
                           onEscapePressed: root.log.push("gate-escape") }
                KeyClaim { layer: KeyClaim.ReviewTray; keys: KeyClaim.Escape; onEscapePressed: root.log.push("tray") }
                KeyClaim { layer: KeyClaim.ModalDialog; enabled: root.dialogOpen
                           onEscapePressed: root.log.push("dialog-escape"); onReturnPressed: root.log.push("dialog-return") }
            }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(KeyDispatcher::of(window));

    // The dialog is still disabled, so the tray takes Escape; it claims nothing else, so Return
    // and the keypad's Enter fall through to the gate.
    press(window, Qt::Key_Escape);
    press(window, Qt::Key_Return);
    press(window, Qt::Key_Enter, Qt::KeypadModifier);
    window->setProperty("dialogOpen", true);
    press(window, Qt::Key_Escape);
    press(window, Qt::Key_Return);
    press(window, Qt::Key_Return, Qt::ShiftModifier); // modified keys stay with the focused item
    // Six presses leave five entries: the one with Shift adds none.
    EXPECT_EQ(window->property("log").toStringList(),
              (QStringList{"tray", "gate-return", "gate-return", "dialog-escape", "dialog-return"}));
}

TEST(KeyDispatcher, ClaimsMadeBeforeTheDispatcherFindItLater) {
    test::testApplication();
    QQuickWindow window;
    auto* item = new QQuickItem(window.contentItem());
    auto* claim = new KeyClaim(item);
    // No QML engine creates this claim, so the test makes the completion call itself, while the
    // window has no dispatcher yet.
    claim->componentComplete();
    int escapes = 0;
    QObject::connect(claim, &KeyClaim::escapePressed, [&] { ++escapes; });
    KeyDispatcher* dispatcher = KeyDispatcher::install(&window);
    EXPECT_EQ(KeyDispatcher::install(&window), dispatcher); // one per window
    press(&window, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    delete claim; // a claim that goes away is never called again
    press(&window, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

} // namespace
} // namespace kelvarin
