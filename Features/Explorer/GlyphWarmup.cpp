#include "Features/Explorer/GlyphWarmup.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace kelvarin {

namespace {

void collectFonts(const QQuickItem* item, QList<QFont>& fonts, QSet<QString>& keys) {
    const QVariant font = item->property("font");
    if (font.metaType() == QMetaType::fromType<QFont>()) {
        const QFont value = font.value<QFont>();
        if (const QString key = value.key(); !keys.contains(key)) {
            keys.insert(key);
            fonts.append(value);
        }
    }
    for (const QQuickItem* child : item->childItems())
        collectFonts(child, fonts, keys);
}

void drawGlyphs(const QFont& font) {
    static const QString printable = [] {
        QString text;
        for (char16_t c = u' ' + 1; c < 0x7f; ++c)
            text.append(QChar(c));
        text.append(QChar(u'\u2026')); // an elided text's ellipsis
        return text;
    }();
    // The window's own image: the software renderer draws into one of this format, and glyphs are
    // cached per format and sub-pixel offset.
    QImage scratch(64, 64, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font);
    for (const qreal offset : {0.0, 0.25, 0.5, 0.75})
        painter.drawText(QPointF(offset, 32), printable);
}

// One font per turn of the event loop, so no frame waits for all of them.
void drawInTurns(std::shared_ptr<QList<QFont>> fonts, QPointer<const GlyphWarmup> owner) {
    if (owner.isNull() || fonts->isEmpty())
        return;
    drawGlyphs(fonts->takeFirst());
    if (!fonts->isEmpty())
        QTimer::singleShot(0, owner.data(), [fonts, owner] { drawInTurns(fonts, owner); });
}

} // namespace

int GlyphWarmup::warmFonts(QQuickItem* root) const {
    if (root == nullptr)
        return 0;
    auto fonts = std::make_shared<QList<QFont>>();
    QSet<QString> keys;
    collectFonts(root, *fonts, keys);
    const auto count = int(fonts->size());
    drawInTurns(fonts, this);
    return count;
}

} // namespace kelvarin
