#include "Features/Explorer/GlyphWarmup.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QVariant>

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

} // namespace

int GlyphWarmup::warmFonts(QQuickItem* root) const {
    if (root == nullptr)
        return 0;
    QList<QFont> fonts;
    QSet<QString> keys;
    collectFonts(root, fonts, keys);
    QString printable;
    for (char16_t c = u' ' + 1; c < 0x7f; ++c)
        printable.append(QChar(c));
    printable.append(QChar(u'\u2026')); // an elided text's ellipsis
    // The window's own image: the software renderer draws into one of this format, and glyphs are
    // cached per format and sub-pixel offset.
    QImage scratch(64, 64, QImage::Format_RGB32);
    QPainter painter(&scratch);
    for (const QFont& font : fonts) {
        painter.setFont(font);
        for (const qreal offset : {0.0, 0.25, 0.5, 0.75})
            painter.drawText(QPointF(offset, 32), printable);
    }
    return int(fonts.size());
}

} // namespace kelvarin
