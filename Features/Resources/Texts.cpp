/*
 * Looks up the program's texts by their English key and puts counts and names into them. text asks
 * Qt's translators; counted and filled build on it and replace "%lld" or "%@". Once
 * installLinuxWording has run, a translator answers lookups from a table that swaps macOS wording
 * for Linux wording, and a key without a row falls through to other translators and in the end to
 * itself. counted relies on that fallback: a key that comes back unchanged is taken as English
 * text to inflect.
 */
#include "Features/Resources/Texts.h"

#include "Features/Resources/Inflection.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <cstring>

namespace kelvarin::Texts {
namespace {
// A translation file must carry its texts under this same context for text to find them; the Linux
// table is searched whatever the context is.
constexpr char context[] = "Kelvarin";
// Not used as a printf format here: counted searches for these characters and puts a number
// already formatted by the locale in their place.
const QString countPlaceholder = QStringLiteral("%lld");

// Keys and their placeholders are character for character as the texts are looked up.
constexpr LinuxWording wordings[] = {
    {"Stays on this Mac", "Stays on this computer"},
    {"Show in Finder", "Show in Folder"},
    {"Show %@ in Finder", "Show %@ in its folder"},
    {"Finder", "Reveal"},
    {"Other items stay: empty them in Finder", "Other items stay: empty them in the file manager"},
    {"Used space the scan could not count: folders it could not read, and other volumes on the same disk. "
     "Files that share blocks (APFS clones) count in full, so this is an estimate. Sizes can differ from "
     "Finder's: they count space on disk, a hard-linked file once, and purgeable space apart.",
     "Used space the scan could not count: folders it could not read, and other volumes on the same disk. "
     "Files that share blocks (clones) count in full, so this is an estimate. Sizes can differ from the file "
     "manager's: they count space on disk and a hard-linked file once."},
    {"Sizes can differ from Finder's: they count space on disk, a hard-linked file once, and purgeable space "
     "apart.",
     "Sizes can differ from the file manager's: they count space on disk and a hard-linked file once."},
    {"Decimal, like Finder", "Decimal"},
    {"The disk your Mac starts from.", "The disk your computer starts from."},
    {"Settings (⌘,)", "Settings (Ctrl+,)"},
    {"%@ (⌘%lld)", "%@ (Ctrl+%lld)"},
    {"macOS and its support files", "The system and its support files"},
    {"Grant Full Disk Access", "Check read permission"},
    {"Grant access", "Why?"},
    {"Needs Full Disk Access", "Needs read permission"},
    {"Full Disk Access", "Folder access"},
    {"macOS hides the Trash without Full Disk Access",
     "The Trash folders could not be read: check their permissions"},
    {"What the scan can read. Full Disk Access lets it see every folder.",
     "What the scan can read. Folder permissions decide what it sees."},
    {"What macOS calls System Data, split into the parts we can name.",
     "What KELVARIN calls System Data, split into the parts we can name."},
    {"Used space that neither the scan nor the parts above account for. Apple does not say how it counts "
     "System Data, so we do not guess.",
     "Used space that neither the scan nor the parts above account for. We do not guess what it holds."},
    {"Estimates from the last scan. System Settings may show another total: Apple does not say how it counts "
     "System Data.",
     "Estimates from the last scan. Other tools may show another total."},
    {"Settings, support files and containers that apps keep in your Library. Removing them by hand can break "
     "an app, so look at them app by app.",
     "Settings, support files and containers that apps keep in the hidden folders of your home folder. "
     "Removing them by hand can break an app, so look at them app by app."},
    {"Virtual disks of Docker Desktop and UTM. They only grow: shrink them with the app itself, for example "
     "by pruning old Docker images.",
     "Virtual disks of Docker Desktop and other virtual machines. They only grow: shrink them with the app "
     "itself, for example by pruning old Docker images."},
    // Docker Engine and rootless Docker are found as well as Docker Desktop.
    {"Images, containers and volumes of Docker Desktop", "Images, containers and volumes of Docker"},
    {"Files that apps and macOS keep to work faster. They are made again when needed.",
     "Files that apps and the system keep to work faster. They are made again when needed."},
    {"Logs and diagnostic reports from apps and macOS. Useful when something goes wrong; old ones are rarely "
     "needed.",
     "Logs and diagnostic reports from apps and the system. Useful when something goes wrong; old ones are "
     "rarely needed."},
    {"Dependencies, build outputs and transforms that Gradle keeps for every project on this Mac.",
     "Dependencies, build outputs and transforms that Gradle keeps for every project on this computer."},
    {"An Android system image in the SDK that no emulator device on this Mac uses.",
     "An Android system image in the SDK that no emulator device on this computer uses."},
    {"Docker pulls or builds the image again the next time it is needed, which takes time and a connection; "
     "an image built only on this Mac must be built again. The space comes back inside Docker's disk image, "
     "which shrinks only when Docker releases it.",
     "Docker pulls or builds the image again the next time it is needed, which takes time and a connection; "
     "an image built only on this computer must be built again. The space comes back inside Docker's disk "
     "image, which shrinks only when Docker releases it."},
    {"The download cache that the Yarn package manager keeps on macOS.",
     "The download cache that the Yarn package manager keeps on this computer."},
    {"The global cache that Yarn 2 and later keep for every project on this Mac.",
     "The global cache that Yarn 2 and later keep for every project on this computer."},
    {"Packages that pip downloaded or built, kept on macOS to speed up later installs.",
     "Packages that pip downloaded or built, kept on this computer to speed up later installs."},
    {"Crates and Git dependencies that Cargo downloaded and unpacked for every project on this Mac. "
     "Installed tools in ~/.cargo/bin and Cargo's settings are kept elsewhere and are not touched.",
     "Crates and Git dependencies that Cargo downloaded and unpacked for every project on this computer. "
     "Installed tools in ~/.cargo/bin and Cargo's settings are kept elsewhere and are not touched."},
    {"Asking Launch Services and Spotlight", "Checking installed apps"},
    {"Launch Services and Spotlight", "Installations"},
    {"Not on this Mac", "Not on this computer"},
    {"Data from apps that are no longer on this Mac. Nothing here uses it, so it can go to Review.",
     "Data from apps that are no longer on this computer. Nothing here uses it, so it can go to Review."},
    {"Spotlight off", "No answer"},
    {"Spotlight did not answer", "Flatpak did not answer"},
    {"Launch Services: not registered", "Installations: not there"},
    {"Spotlight: no app found", "Flatpak: not installed"},
    {"App folders: not there", "App menu: not there"},
    {"KELVARIN looked in Application Support, Caches, Containers, Preferences and the other places apps keep "
     "data.",
     "KELVARIN looked in the data folders of Flatpak apps, the one place where a removed app can be told "
     "apart."},
    {"The app may be on this Mac again", "The app may be on this computer again"},
    {"iCloud files", "Cloud files"},
    {"Swap and sleep image", "Swap"},
    {"Memory macOS keeps on disk when apps need more than the Mac has, and the image it keeps for sleep. "
     "Restarting the Mac frees swap.",
     "Memory the system keeps on disk when programs need more than the computer has. A swap file keeps its "
     "size until it is resized; only what is in use changes."},
    {"iCloud", "Unavailable"},
    {"Kept in sync with the cloud. Remove Download comes in a later version.",
     "Could not be read: it may have moved or been deleted since the scan."},
    {"Kept in sync with the cloud, or holds content that is only in the cloud",
     "Could not be read: it may have moved or been deleted since the scan."},
    {"In iCloud only: shown, never downloaded or offered", "Could not be read: shown, never offered"},
    {"Checking whether the file is kept in sync with the cloud", "Reading the file's facts"},
    {"In your Library: app data such as backups and attachments is managed by its app",
     "In an app's data folder: data such as backups and attachments is managed by its app"},
    {"In your Library: app data is managed by its app", "In an app's data folder: its app manages it"},
    // Applications
    {"Part of macOS: system apps cannot be uninstalled.",
     "Part of the system: it cannot be uninstalled here."},
    {"Needs your password: drag it to the Trash in Finder", "Not in your home folder: remove it by hand"},
    {"Bundle ID", "App ID"},
    {"Named after the app's bundle identifier or an app group in its signature.",
     "Named after the app's ID."},
    {"Application Bundle", "The App"},
    {"Application Support", "App Data"},
    {"Saved State", "State"},
    {"Launch Agents", "Autostart"},
};

// Puts the wording table behind Qt's own lookup, so text and views that translate through Qt get
// the same Linux wording.
class LinuxWordingTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Context and plural count are ignored: the key alone picks the row. The null check is needed
    // because linuxWording hands the key to strcmp.
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        return sourceText ? linuxWording(sourceText) : QString();
    }
    // No translation file is loaded, so the base class would call itself empty. installTranslator
    // treats an empty translator as a failed install and does not announce a language change.
    bool isEmpty() const override { return false; }
};
} // namespace

// The span views the static table: it owns nothing and stays valid for the whole run.
std::span<const LinuxWording> linuxWordings() {
    return wordings;
}

// Returns the Linux wording of a key, or a null string when no row has it. The key is tried as it
// stands first, then with Qt's placeholder exchanged for the table's. "Show %1 in Finder" has no
// exact row; as "Show %@ in Finder" it finds "Show %@ in its folder" and is answered with "Show %1
// in its folder", so the caller can still apply arg() to it.
QString linuxWording(const char* key) {
    // The comparison is byte for byte, so a change in punctuation or spacing of a key on either
    // side loses the row. If two rows had the same key, the first would win.
    for (const LinuxWording& row : wordings)
        if (std::strcmp(row.key, key) == 0)
            return QString::fromUtf8(row.wording);
    // Views write the one placeholder as Qt's "%1"; the row of "%@" answers them in that form.
    const QString qtForm = QString::fromUtf8(key);
    // With two numbered placeholders the exchange would no longer be one to one, so "%1 (⌘%2)" is
    // not matched to the row "%@ (⌘%lld)".
    if (!qtForm.contains(QLatin1String("%1")) || qtForm.contains(QLatin1String("%2")))
        return {};
    const QString ownForm = QString(qtForm).replace(QLatin1String("%1"), QLatin1String("%@"));
    // The exchanged key is a QString, so the row's key is decoded from UTF-8 before they are
    // compared; reading it as Latin-1 would miss keys with characters such as "⌘".
    for (const LinuxWording& row : wordings)
        if (ownForm == QString::fromUtf8(row.key))
            return QString::fromUtf8(row.wording).replace(QLatin1String("%@"), QLatin1String("%1"));
    // Null, not merely empty: Qt takes a null answer as "not found" and asks the next translator,
    // then uses the source text. An empty string that is not null would be shown as a blank.
    return {};
}

// Call it once the application object exists, since that object becomes the translator's parent
// and deletes it. Texts fetched before this call keep the wording they were given.
void installLinuxWording() {
    // The initializer of a local static runs once, so further calls do not install a second
    // translator.
    static LinuxWordingTranslator* const translator = [] {
        auto* t = new LinuxWordingTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(t);
        return t;
    }();
    (void)translator;
}

// Without a translation the result is the key itself, decoded as UTF-8.
QString text(const char* key) {
    return QCoreApplication::translate(context, key);
}

// Puts the count, written in the current locale, into the text and makes the English noun agree
// with it. For "%lld old versions" and a count of 1, the scan starts behind the placeholder,
// remembers "old" as the first word, finds "versions" to be a plural and has it inflected, which
// gives "1 old version".
QString counted(const char* key, qint64 count) {
    QString translated = text(key);
    const QString number = QLocale().toString(count);
    // Wording from a translator is used as written, with only the number filled in: the English
    // rules below would damage words of another language. This holds for rows of the Linux table
    // too.
    if (translated != QLatin1String(key))
        return translated.replace(countPlaceholder, number);
    // The English text: inflect the counted noun, the first plural word after the count ("%lld
    // old versions"). A word that starts a phrase of its own ends the search ("%lld with several
    // tags" counts no noun); with no plural word, the word right after the count takes the form.
    const qsizetype at = translated.indexOf(countPlaceholder);
    // A key without the placeholder comes back as it is, and the count does not appear.
    if (at < 0)
        return translated;
    // Compared in lower case and as whole words. In "%lld in use" the search stops at "in" before
    // any word is remembered, so only the number is filled in.
    static const QStringList phraseWords{
        QStringLiteral("with"),  QStringLiteral("in"),      QStringLiteral("on"),    QStringLiteral("of"),
        QStringLiteral("for"),   QStringLiteral("to"),      QStringLiteral("from"),  QStringLiteral("by"),
        QStringLiteral("at"),    QStringLiteral("and"),     QStringLiteral("or"),    QStringLiteral("not"),
        QStringLiteral("is"),    QStringLiteral("are"),     QStringLiteral("was"),   QStringLiteral("were"),
        QStringLiteral("has"),   QStringLiteral("have"),    QStringLiteral("could"), QStringLiteral("can"),
        QStringLiteral("still"), QStringLiteral("so"),      QStringLiteral("the"),   QStringLiteral("a"),
        QStringLiteral("an"),    QStringLiteral("several"), QStringLiteral("that")};
    // Both pairs are half-open ranges of positions in the text, with -1 for not found: the noun to
    // inflect, and the first word after the count, which stands in when no plural turns up.
    qsizetype nounStart = -1;
    qsizetype nounEnd = -1;
    qsizetype firstStart = -1;
    qsizetype firstEnd = -1;
    qsizetype cursor = at + countPlaceholder.size();
    // Each pass moves past a whole word or one space, or leaves the loop. A comma, digit, bracket
    // or second placeholder ends it, so a plural behind one of these is not taken for the counted
    // noun.
    while (cursor < translated.size()) {
        const QChar c = translated.at(cursor);
        if (c.isLetter()) {
            qsizetype end = cursor;
            while (end < translated.size() && translated.at(end).isLetter())
                ++end;
            const QString word = translated.mid(cursor, end - cursor);
            // Tested before the word is remembered, so a phrase word cannot become the fallback
            // noun either.
            if (phraseWords.contains(word.toLower()))
                break;
            if (firstStart < 0) {
                firstStart = cursor;
                firstEnd = end;
            }
            // A word counts as plural when its singular differs from it. The first such word wins,
            // and later ones are left to the agreement step below.
            if (QString::fromStdString(Inflection::singular(word.toStdString())) != word) {
                nounStart = cursor;
                nounEnd = end;
                break;
            }
            // Not a plural, perhaps an adjective such as "old": the search goes on behind it.
            cursor = end;
        } else if (c == QLatin1Char(' ')) {
            ++cursor;
        } else {
            break; // the clause ends
        }
    }
    // The extra 1 is the single space after the placeholder. In "%lld selected" the placeholder
    // ends at 5 and the word starts at 6, so it qualifies; a word joined to the placeholder or two
    // spaces away does not.
    if (nounStart < 0 && firstStart == at + countPlaceholder.size() + 1) {
        nounStart = firstStart;
        nounEnd = firstEnd;
    }
    if (nounStart >= 0) {
        // Positions count QString's UTF-16 units, so the text is cut here and only the pieces go
        // to Inflection as UTF-8. The same positions in a std::string would be off after a
        // character beyond ASCII.
        const QString word = translated.mid(nounStart, nounEnd - nounStart);
        const QString inflected = QString::fromStdString(Inflection::noun(count, word.toStdString()));
        // One thing: what follows agrees with it too ("1 item is gone", not "1 item are gone").
        const QString rest =
            count == 1 || count == -1
                ? QString::fromStdString(Inflection::singularAgreement(translated.mid(nounEnd).toStdString()))
                : translated.mid(nounEnd);
        translated = translated.left(nounStart) + inflected + rest;
    }
    // The number goes in last. The edits above lie behind the placeholder, so `at` still points to
    // it; a number such as "1,234" put in earlier would have shifted the noun's positions. Only
    // this one occurrence is replaced, while the translated branch replaces each of them.
    return translated.replace(at, countPlaceholder.size(), number);
}

// Replaces each "%@" in the looked-up text. The argument is not searched again, so a file name
// that itself contains "%@" is kept as it is. With the Linux wording installed, "Show %@ in
// Finder" and "Notes" give "Show Notes in its folder".
QString filled(const char* key, const QString& argument) {
    return text(key).replace(QStringLiteral("%@"), argument);
}

} // namespace kelvarin::Texts
