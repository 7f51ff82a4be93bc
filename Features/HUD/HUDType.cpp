/*
 * Builds the fonts that QML reads from one shared object. The constructor settles a general and a
 * fixed family once, from the desktop's choice and the installed fonts; every style then starts in
 * make() with one of the two and adds its own spacing, stretch or case. The application object
 * must exist before the first use, because it becomes the parent and the font database needs it.
 */
#include "HUDType.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QJSEngine>

namespace kelvarin {

HUDType& HUDType::instance() {
    static HUDType* type = new HUDType;
    return *type;
}

HUDType* HUDType::create(QQmlEngine*, QJSEngine*) {
    HUDType* type = &instance();
    // The QML engine would otherwise take ownership of the singleton and delete an object that C++
    // still uses.
    QJSEngine::setObjectOwnership(type, QJSEngine::CppOwnership);
    return type;
}

QString HUDType::pickFamily(const QString& desktop, const QStringList& installed, const QString& fallback) {
    static const QStringList generic = {QStringLiteral("sans serif"),
                                        QStringLiteral("sans-serif"),
                                        QStringLiteral("sans"),
                                        QStringLiteral("monospace"),
                                        QStringLiteral("serif"),
                                        QStringLiteral("helvetica"),
                                        QStringLiteral("")};
    const bool named =
        !generic.contains(desktop.toLower()) && installed.contains(desktop, Qt::CaseInsensitive);
    // With Inter installed, "Sans Serif" gives Inter and an installed "Cantarell" stays. Without
    // the fallback the desktop's name is returned even if generic, leaving the substitution to Qt.
    if (named || !installed.contains(fallback, Qt::CaseInsensitive))
        return desktop;
    return fallback;
}

HUDType::HUDType() : QObject(QCoreApplication::instance()) {
    const QStringList installed = QFontDatabase::families();
    general_ = pickFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), installed,
                          QStringLiteral("Inter"));
    fixed_ = pickFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), installed,
                        QStringLiteral("JetBrains Mono"));
}

namespace {

QFont make(const QString& family, qreal size, QFont::Weight weight) {
    QFont font(family);
    // Qt refuses pixel sizes of zero or less, so 0.3 rounds to 0 and becomes 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QFont HUDType::display(qreal size) const {
    QFont font = make(general_, size, QFont::Bold);
    font.setStretch(QFont::Expanded);
    // Uses the size before rounding: 24 gives 2.4 pixels between letters.
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * 0.1);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

QFont HUDType::label() const {
    // Built on the first call and kept, which holds because the families don't change after
    // construction.
    static const QFont font = [this] {
        QFont f = make(fixed_, 11, QFont::Medium);
        f.setStyleHint(QFont::Monospace);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        f.setCapitalization(QFont::AllUppercase);
        return f;
    }();
    return font;
}

QFont HUDType::boldLabel() const {
    QFont font = label();
    font.setWeight(QFont::Bold);
    return font;
}

QFont HUDType::mono(qreal size) const {
    QFont font = make(fixed_, size, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont HUDType::system(qreal size, int weight) const {
    return make(general_, size, QFont::Weight(weight));
}

} // namespace kelvarin
