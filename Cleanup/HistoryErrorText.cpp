/*
 * Words history failures as sentences for the user. The main function tells database errors from
 * refusals by the history itself, and tries the database cases from the most specific to the
 * general one: damage, full disk, then any other read or write failure.
 */
#include "Cleanup/HistoryErrorText.h"

#include "FileSystemPrimitives/SystemErrorText.h"

#include <cerrno>

namespace kelvarin {

bool meansDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

std::string describeFullDisk(std::string_view done, int error) {
    return "The history could not be " + std::string(done) +
           " because its disk is full: " + systemErrorText(error) + ".";
}

std::string historyPlaceText(const std::filesystem::path& place) {
    return "The history is kept in " + place.string() + ".";
}

std::string describeDamage(const DatabaseError& damage) {
    return "The history file is damaged (" + damage.message +
           "). Nothing more is written to it until you clear the history in Settings, which keeps the "
           "file aside and starts a new history.";
}

std::string describe(const HistoryStoreError& error) {
    if (const auto* database = error.database()) {
        if (database->isDamage())
            return describeDamage(*database);
        // Both tests must hold because the sentence quotes the system's words for this errno;
        // otherwise the database's own message is used below.
        if (database->isDiskFull() && meansDiskFull(database->systemError)) {
            std::string text =
                describeFullDisk(database->whileWriting ? "written" : "read", database->systemError);
            // The place is added only when the error names a file.
            if (!database->file.empty())
                text += " " + historyPlaceText(database->file);
            return text;
        }
        return (database->whileWriting ? "The history could not be written: "
                                       : "The history could not be read: ") +
               database->message;
    }
    // Reached only when there is no database error, so the history error is dereferenced
    // unchecked.
    switch (error.history()->kind) {
    case HistoryError::Kind::sessionNotFound:
        return "The history has no such cleanup session.";
    case HistoryError::Kind::itemNotFound:
        return "The history has no such item.";
    case HistoryError::Kind::sessionFinished:
        return "The cleanup session is already finished.";
    case HistoryError::Kind::invalidTransition:
        return "The history item changed meanwhile.";
    }
    // Covers a kind that no case above handles.
    return "The history could not be written.";
}

std::string unreadableRecordsText(std::size_t count) {
    if (count == 0)
        return {};
    // 1 gives "1 record could not be read", 3 gives "3 records could not be read"; no full stop,
    // as it is a note.
    return std::to_string(count) + (count == 1 ? " record could not be read" : " records could not be read");
}

} // namespace kelvarin
