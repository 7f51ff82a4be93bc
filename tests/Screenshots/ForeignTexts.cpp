#include "tests/Screenshots/ForeignTexts.h"

#include "Features/Resources/Texts.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>

namespace kelvarin::shots {
namespace {

// Names of the other platform's features, places and tools, matched as whole words: no Linux
// screen names them (their texts have a Linux wording or are left out).
constexpr const char* foreignWords[] = {
    "macOS",
    "Mac",
    "Finder",
    "iCloud",
    "Xcode",
    "Spotlight",
    "Launch Services",
    "Time Machine",
    "Full Disk Access",
    "System Settings",
    "Disk Utility",
    "tmutil",
    "APFS",
    "Apple",
    "iPhone",
    "iPad",
};

// Pieces of texts that never show on Linux although their words are plain: a purgeable figure,
// cloud-only files, the protected folders of the access step, the other platform's key caps, and
// any sentence that says what Linux lacks (only the README says so).
constexpr const char* foreignPieces[] = {
    "purgeable",      "never downloaded",   "on Linux", "Local snapshots",
    "Mail, Messages", "the user's Library", "⌘",
};

// Whole texts that are a cloud fact of a file or a protected folder's name.
constexpr const char* foreignWholeTexts[] = {
    "Cloud", "Cloud files", "Local", "Downloaded", "Mail", "Messages", "Safari",
};

// The words as written, and in capitals for a label drawn in capitals ("XCODE").
const QRegularExpression& wordPattern(bool capitals) {
    const auto make = [](bool upper) {
        QStringList words;
        for (const char* word : foreignWords) {
            const QString written = QString::fromUtf8(word);
            words << QRegularExpression::escape(upper ? written.toUpper() : written);
        }
        return QRegularExpression(QStringLiteral("\\b(%1)\\b").arg(words.join(u'|')));
    };
    static const QRegularExpression written = make(false);
    static const QRegularExpression upper = make(true);
    return capitals ? upper : written;
}

void collect(QObject* object, const char* property, QStringList& texts) {
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || meta->property(index).metaType().id() != QMetaType::QString)
        return;
    const QString text = meta->property(index).read(object).toString();
    if (!text.isEmpty())
        texts << text;
}

// The item's own text and those of what is attached to it (a tooltip, what assistive technology
// reads), then the same for every visible item below it.
void gather(QQuickItem* item, QStringList& texts) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    collect(item, "text", texts);
    for (QObject* child : item->children()) {
        if (qobject_cast<QQuickItem*>(child))
            continue;
        const QByteArray kind = child->metaObject()->className();
        if (kind.contains("ToolTipAttached")) {
            collect(child, "text", texts);
        } else if (kind.contains("AccessibleAttached")) {
            collect(child, "name", texts);
            collect(child, "description", texts);
        }
    }
    for (QQuickItem* child : item->childItems())
        gather(child, texts);
}

} // namespace

QString foreignReason(const QString& text) {
    const bool capitals = text == text.toUpper();
    if (const auto match = wordPattern(capitals).match(text); match.hasMatch())
        return QStringLiteral("names \"%1\"").arg(match.captured(1));
    for (const char* piece : foreignPieces)
        if (text.contains(QString::fromUtf8(piece), Qt::CaseInsensitive))
            return QStringLiteral("holds \"%1\"").arg(QString::fromUtf8(piece));
    const QString whole = text.trimmed();
    for (const char* foreign : foreignWholeTexts)
        if (whole.compare(QString::fromUtf8(foreign), Qt::CaseInsensitive) == 0)
            return QStringLiteral("is a fact Linux never has");
    for (const Texts::LinuxWording& row : Texts::linuxWordings())
        if (whole == QString::fromUtf8(row.key))
            return QStringLiteral("is shown without its Linux wording \"%1\"")
                .arg(QString::fromUtf8(row.wording));
    return {};
}

QStringList foreignTextsIn(QQuickItem* root) {
    QStringList texts;
    if (root)
        gather(root, texts);
    QStringList found;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (seen.contains(text))
            continue;
        seen.insert(text);
        if (const QString reason = foreignReason(text); !reason.isEmpty())
            found << QStringLiteral("\"%1\" %2").arg(text, reason);
    }
    return found;
}

} // namespace kelvarin::shots
