/*
 * Turns byte and item counts into display text. Sizes go through the two-argument formatBytes to
 * figureText, which writes the figure ByteUnitsMath chose in the current locale; plain counts go
 * to Texts::counted.
 */
#include "Features/Resources/SizeTexts.h"

#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/Texts.h"

#include <QLocale>

namespace kelvarin::SizeTexts {
namespace {

QString figureText(const SizeFigure& figure) {
    if (figure.unit.empty())
        return Texts::counted("%lld bytes", figure.bytes);
    const QLocale locale;
    QString number = locale.toString(figure.value, 'f', figure.fractionDigits);
    // Trailing zeros after the separator are not written.
    const QString point = locale.decimalPoint();
    // In English "1.50" becomes "1.5" and "2.00" becomes "2". Without the separator check "100"
    // would lose its zeros.
    if (figure.fractionDigits > 0 && number.contains(point)) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    const QString zero = locale.toString(0);
    // With one digit -0.04 is written "-0.0" and trimmed to "-0"; it is shown as "0".
    if (number == QStringLiteral("-") + zero)
        number = zero;
    return number + QLatin1Char(' ') +
           QString::fromLatin1(figure.unit.data(), static_cast<qsizetype>(figure.unit.size()));
}

} // namespace

QString formatBytes(qint64 bytes) {
    return formatBytes(bytes, ByteUnitsStore::shared().value());
}

QString formatBytes(qint64 bytes, ByteUnits units) {
    return figureText(ByteUnitsMath::figure(bytes, units));
}

QString binaryText(qint64 bytes) {
    return formatBytes(bytes, ByteUnits::binary);
}

QString fileCountText(qint64 count) {
    return Texts::counted("%lld files", count);
}

QString folderCountText(qint64 count) {
    return Texts::counted("%lld folders", count);
}

} // namespace kelvarin::SizeTexts
