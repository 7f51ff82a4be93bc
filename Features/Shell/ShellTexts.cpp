/*
 * Turns shell state into what QML can show: translated sentences with values filled in, and plain
 * lists and maps built from the C++ drawing and credits types. The methods keep no state between
 * calls except the credits, which are built on first use and then reused.
 */
#include "Features/Shell/ShellTexts.h"
#include "Features/Resources/Texts.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Shell/Credits.h"
#include "Features/Shell/RailBuilding.h"

#include <QFile>
#include <QStringDecoder>

namespace kelvarin {

QString ShellTexts::railTooltip(const QString& title, int number) {
    return Texts::text("%1 (Ctrl+%2)").arg(title).arg(number);
}

QString ShellTexts::settingsTooltip() {
    return Texts::text("Settings (Ctrl+,)");
}

QString ShellTexts::updateHint(const QString& version, bool isDownloaded) {
    // Each state has its own whole sentence as the translation key, with the version filled in
    // after translation.
    return isDownloaded ? Texts::text("Relaunch to update to %1").arg(version)
                        : Texts::text("KELVARIN %1 is available").arg(version);
}

QString ShellTexts::backChipLabel(const QString& origin) {
    return Texts::text("Back to the Overview, %1").arg(origin);
}

QString ShellTexts::formatBytes(double bytes) {
    // The conversion drops any fraction, so 1536.9 becomes 1536. A double holds whole byte counts
    // exactly up to 2^53.
    return SizeTexts::formatBytes(qint64(bytes));
}

QString ShellTexts::railArtState(bool isSelected, bool isHovered, bool isFocused) {
    // Qualified because this member hides the free function of the same name.
    return QString::fromLatin1(name(kelvarin::railArtState(isSelected, isHovered, isFocused)));
}

QVariantMap ShellTexts::railBuilding(const QString& target) {
    // A target without a building gives an empty map, so callers must expect the keys to be
    // absent.
    const auto art = RailBuilding::art(target.toStdString());
    if (!art)
        return {};
    auto points = [](const std::vector<RailBuilding::Point>& list) {
        QVariantList out;
        // push_back adds the pair as one nested element; append would splice its two numbers into
        // the outer list.
        for (const auto& p : list)
            out.push_back(QVariantList{p.x, p.y});
        return out;
    };
    QVariantList faces;
    for (const auto& face : art->faces)
        faces.push_back(
            QVariantMap{{"points", points(face.points)}, {"isTop", face.isTop}, {"shade", face.shade}});
    QVariantList details;
    for (const auto& line : art->details)
        details.push_back(points(line));
    // `details` is a list of point lists, one per line, while `plate` and `windows` are each a
    // single point list.
    return {{"plate", points(art->plate)},
            {"faces", faces},
            {"details", details},
            {"windows", points(art->windows)}};
}

QString ShellTexts::acknowledgementsPath() {
    return QStringLiteral(":/Kelvarin/Shell/assets/Acknowledgements.txt");
}

QVariantList ShellTexts::credits() {
    // Read once; a missing or non-UTF-8 file gives one empty body line.
    static const QVariantList lines = [] {
        std::string text;
        QFile file(acknowledgementsPath());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // The decoder's result is lazy, so converting it to a QString is what runs the
            // decoding and sets the error flag. The string itself is discarded and the original
            // bytes are kept.
            QStringDecoder decoder(QStringDecoder::Utf8);
            (void)QString(decoder(bytes));
            if (!decoder.hasError())
                text = bytes.toStdString();
        }
        QVariantList out;
        for (const auto& line : Credits::from(text).lines)
            out.push_back(
                QVariantMap{{"text", QString::fromStdString(line.text)}, {"isHeading", line.isHeading}});
        return out;
    }();
    return lines;
}

} // namespace kelvarin
