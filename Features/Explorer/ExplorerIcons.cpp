/*
 * Supplies file icons to QML through an image provider. `ExplorerIcons::source` packs the scan
 * generation and path key into an image address; `requestImage` unpacks it and asks the shared
 * cache, which reads the theme icon on a miss. The generation travels in the address so that the
 * cache can tell a new scan from an old one.
 */
#include "Features/Explorer/ExplorerIcons.h"

#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/FileTexts.h"

#include <QQmlEngine>

namespace kelvarin {

// `make` runs under the lock, so it must not call back into this cache; other requests wait
// meanwhile.
QImage ExplorerIconCache::icon(int generation, const std::string& path, const std::function<QImage()>& make) {
    std::lock_guard lock(mutex_);
    // A request of an older scan that arrives late is answered but not kept.
    if (generation < generation_)
        return make();
    if (generation > generation_) {
        icons_.clear();
        generation_ = generation;
    }
    if (!icons_.empty()) {
        if (const auto found = icons_.find(path); found != icons_.end())
            return found->second;
    }
    if (icons_.size() >= limit)
        icons_.clear();
    return icons_.emplace(path, make()).first->second;
}

std::size_t ExplorerIconCache::count() const {
    std::lock_guard lock(mutex_);
    return icons_.size();
}

ExplorerIconProvider::ExplorerIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

ExplorerIconCache& ExplorerIconProvider::cache() {
    // Never destroyed: the image loading thread may still ask it while the process exits.
    static ExplorerIconCache* const shared = new ExplorerIconCache;
    return *shared;
}

QImage ExplorerIconProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    bool isNumber = false;
    const int generation = id.left(slash).toInt(&isNumber);
    QImage image;
    // For example, "3/2f746d70" is generation 3 and the path "/tmp". Without a slash the index is
    // -1 and `left` returns the whole text, so a bare number is turned away by the first test.
    if (slash > 0 && isNumber) {
        const auto path = pathOfKey(id.mid(slash + 1));
        if (path && path->starts_with('/'))
            image = cache().icon(generation, *path, [&] { return FileIconProvider::themeFileIcon(*path); });
    }
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}

ExplorerIcons* ExplorerIcons::create(QQmlEngine* engine, QJSEngine*) {
    const QString name = QLatin1String(ExplorerIconProvider::providerName);
    // The engine takes ownership of the provider. The check keeps a second call from replacing one
    // already installed.
    if (engine && !engine->imageProvider(name))
        engine->addImageProvider(name, new ExplorerIconProvider);
    return new ExplorerIcons;
}

QString ExplorerIcons::source(int generation, const QString& pathKey) {
    if (pathKey.isEmpty())
        return {};
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(ExplorerIconProvider::providerName))
        .arg(generation)
        .arg(pathKey);
}

} // namespace kelvarin
