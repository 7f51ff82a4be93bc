#pragma once

#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The roads a person walks through the whole window: the pieces every such test takes.
namespace kelvarin::test {

// A session whose scans find empty folders, so nothing but the road itself takes time.
inline std::shared_ptr<ScanSession> emptySession(const std::string& root) {
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(root, RuleSet::empty());
    deps.quick.reset();
    scanEmptyFolders(deps);
    return std::make_shared<ScanSession>(root, RuleSet::empty(), InactivityPolicy{}, IgnoredFolders{},
                                         std::move(deps));
}

inline void click(const LoadedQml& loaded, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
}

// The visible items of that name, top to bottom.
inline std::vector<QQuickItem*> allShown(QObject* root, const char* name) {
    std::vector<QQuickItem*> found;
    for (QQuickItem* item : itemsNamed(root, QString::fromLatin1(name)))
        if (item->isVisible())
            found.push_back(item);
    std::ranges::sort(found, {}, [](QQuickItem* item) { return item->mapToScene(QPointF()).y(); });
    return found;
}

inline QQuickItem* shown(QObject* root, const char* name) {
    const auto found = allShown(root, name);
    return found.empty() ? nullptr : found.front();
}

} // namespace kelvarin::test
