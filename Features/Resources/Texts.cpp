#include "Features/Resources/Texts.h"

#include "Features/Resources/Inflection.h"

#include <QCoreApplication>
#include <QLocale>

namespace kelvarin::Texts {
namespace {
constexpr char context[] = "Kelvarin";
const QString countPlaceholder = QStringLiteral("%lld");
} // namespace

QString text(const char* key) {
    return QCoreApplication::translate(context, key);
}

QString counted(const char* key, qint64 count) {
    QString translated = text(key);
    const QString number = QLocale().toString(count);
    if (translated != QLatin1String(key))
        return translated.replace(countPlaceholder, number);
    // The English text: inflect the word that follows the count.
    const qsizetype at = translated.indexOf(countPlaceholder);
    if (at < 0)
        return translated;
    const qsizetype wordStart = at + countPlaceholder.size() + 1;
    if (wordStart <= translated.size() &&
        translated.mid(at + countPlaceholder.size(), 1) == QLatin1String(" ")) {
        qsizetype wordEnd = wordStart;
        while (wordEnd < translated.size() && translated.at(wordEnd).isLetter())
            ++wordEnd;
        const QString word = translated.mid(wordStart, wordEnd - wordStart);
        const QString inflected = QString::fromStdString(Inflection::noun(count, word.toStdString()));
        // One thing: what follows agrees with it too ("1 item is gone", not "1 item are gone").
        const QString rest =
            count == 1 || count == -1
                ? QString::fromStdString(Inflection::singularAgreement(translated.mid(wordEnd).toStdString()))
                : translated.mid(wordEnd);
        translated = translated.left(wordStart) + inflected + rest;
    }
    return translated.replace(at, countPlaceholder.size(), number);
}

QString filled(const char* key, const QString& argument) {
    return text(key).replace(QStringLiteral("%@"), argument);
}

} // namespace kelvarin::Texts
