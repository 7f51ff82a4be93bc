#pragma once

#include <QString>
#include <QUrl>

#include <expected>
#include <string>

namespace kelvarin {

// Why a folder picked in a folder dialog is not used.
struct ChosenFolderRefusal {
    enum class Kind {
        missing,   // nothing is there, or it is not a folder
        lookAlike, // a name on its path reads like another name beside it that is not UTF-8
    };
    Kind kind = Kind::missing;
    std::string path; // as the dialog named it

    // What the user reads, naming the folder.
    QString text() const;

    friend bool operator==(const ChosenFolderRefusal&, const ChosenFolderRefusal&) = default;
};

// Every folder a dialog hands back passes here before anything is ignored, scoped or scanned.
// Qt's own dialog (used where no desktop portal answers) lists no name that is not UTF-8 and gives
// such a name back with U+FFFD in place of the bytes it could not read; that text names nothing, or
// names another folder. Both read the disk: never on the main thread.
namespace ChosenFolder {

// The exact bytes of the folder a dialog's URL names (no trailing slash), once it exists as a
// folder and no name on its path holding U+FFFD reads alike another name in its parent. A link to a
// folder counts when it is the folder picked; a link's target is never listed.
std::expected<std::string, ChosenFolderRefusal> check(const QUrl& url);
std::expected<std::string, ChosenFolderRefusal> check(std::string path);

} // namespace ChosenFolder

} // namespace kelvarin
