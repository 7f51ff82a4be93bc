#pragma once

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// The Explorer's file icons by full path: up to 4,000, emptied whole at the first miss past that
// (no partial eviction) and whenever a new scan shows, which the generation in each request
// tells. Separate from the breakdown's small cache. Asked from the image loading thread.
class ExplorerIconCache {
public:
    static constexpr std::size_t limit = 4000;

    QImage icon(int generation, const std::string& path, const std::function<QImage()>& make);
    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    int generation_ = 0;
    std::unordered_map<std::string, QImage> icons_;
};

// Serves "<generation>/<hex of the path's bytes>" as the theme icon of the path's type, read on
// the image loading thread; one transparent pixel for none, so the row shows its symbol.
class ExplorerIconProvider final : public QQuickImageProvider {
public:
    static constexpr const char* providerName = "explorericon";

    ExplorerIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static ExplorerIconCache& cache();
};

// What the rows ask: the icon source of a path key for the shown scan's generation. Made through
// `create`, which installs the provider on the engine.
class ExplorerIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ExplorerIcons* create(QQmlEngine* engine, QJSEngine*);
    static QString source(int generation, const QString& pathKey);
    Q_INVOKABLE QString iconSource(int generation, const QString& pathKey) const {
        return source(generation, pathKey);
    }

private:
    ExplorerIcons() = default;
};

} // namespace kelvarin
