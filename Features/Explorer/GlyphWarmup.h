#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace kelvarin {

// A view drawn for the first time also rasterises every glyph of its fonts that nothing drew
// before, which can take longer than its frame. Drawn ahead into a scratch image, in the idle time
// after the window's first frame, those glyphs are in the fonts' caches when the view shows.
class GlyphWarmup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Draws the printable ASCII set, at the sub-pixel offsets text lands on, in every font the
    // texts under `root` use, shown or not: the first font at once, the others one per turn of the
    // event loop. Returns the number of fonts.
    Q_INVOKABLE int warmFonts(QQuickItem* root) const;
};

} // namespace kelvarin
