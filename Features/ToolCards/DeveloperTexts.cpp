/*
 * Turns a phrase into shown text: joined parts are rendered recursively, while a key is looked up
 * first and then has its placeholders filled from the parts in order.
 */
#include "Features/ToolCards/DeveloperTexts.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

#include <QStringList>

namespace kelvarin {

QString developerText(const DeveloperPhrase& phrase) {
    switch (phrase.kind) {
    case DeveloperPhrase::Kind::plain:
        return QString::fromStdString(phrase.text);
    case DeveloperPhrase::Kind::bytes:
        return SizeTexts::formatBytes(phrase.number);
    case DeveloperPhrase::Kind::joined: {
        QStringList pieces;
        for (const DeveloperPhrase& piece : phrase.parts)
            pieces << developerText(piece);
        return pieces.join(QStringLiteral(", "));
    }
    case DeveloperPhrase::Kind::key:
        break;
    }
    const QByteArray key = QByteArray::fromStdString(phrase.text);
    // The key itself, not its translation, decides whether the number is used.
    QString text = phrase.text.find("%lld") != std::string::npos
                       ? Texts::counted(key.constData(), phrase.number)
                       : Texts::text(key.constData());
    // Each "%@" in turn: a key may hold two ("Frees %@ of %@"), and a filled text may itself hold one.
    qsizetype at = 0;
    for (const DeveloperPhrase& part : phrase.parts) {
        at = text.indexOf(QStringLiteral("%@"), at);
        // Parts beyond the last placeholder are dropped.
        if (at < 0)
            break;
        const QString filled = developerText(part);
        text.replace(at, 2, filled);
        // In "Frees %@ of %@", filling "5 GB" at 6 resumes the search at 10, past the inserted
        // text.
        at += filled.size();
    }
    return text;
}

} // namespace kelvarin
