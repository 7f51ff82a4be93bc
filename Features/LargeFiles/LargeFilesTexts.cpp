/*
 * Maps a listed file and its status to what a row shows: the badge's wording, the tint, the share
 * bar and whether a preview is offered, along with the look of the kind chips and a few texts.
 * Colour goes through a category first and becomes an actual colour in largeFileTint. A missing
 * result carries meaning: no display is no badge, no category is the neutral tint. The functions
 * share no state and can be called in any order.
 */
#include "Features/LargeFiles/LargeFilesTexts.h"

#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace kelvarin {

namespace {

QString bytesText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Title and detail are taken by value and moved into the result, so the temporaries passed in are
// not copied again. Of the statuses below, inReview alone sets the accent.
LargeFileStatusDisplay shown(const char* symbol, QString title, QString detail, bool accent = false) {
    return {QString::fromLatin1(symbol), std::move(title), std::move(detail), accent};
}

} // namespace

std::optional<LargeFileStatusDisplay> largeFileStatusDisplay(const LargeFileStatus& status) {
    using Case = LargeFileStatus::Case;
    // Empty when the status has no detail. The managed case therefore tests the optional itself to
    // choose between its two wordings, while otherDisk expects the disk's name here.
    const QString detail = status.detail ? bytesText(*status.detail) : QString();
    switch (status.kind) {
    case Case::available:
        return std::nullopt;
    case Case::managed:
        if (status.detail)
            return shown("lock.fill", Texts::filled("Manage in %@", detail),
                         Texts::filled("A library or package: manage it in %@, not file by file", detail));
        return shown("lock.fill", Texts::text("Package"),
                     Texts::text("A package: manage it in the app it belongs to"));
    case Case::covered:
        return shown("hammer.fill", Texts::text("In Developer"),
                     Texts::text("Developer data: see the Developer screen"));
    case Case::outsideHome:
        return shown("lock.fill", Texts::text("System"),
                     Texts::text("Outside your home folder: KELVARIN does not clean it"));
    case Case::otherDisk:
        return shown(
            "eye", Texts::filled("On %@", detail),
            Texts::filled("On %@, not the startup disk: it can be looked at but not sent to Review", detail));
    case Case::cloud:
        return shown("icloud", Texts::text("iCloud"),
                     Texts::text("Kept in sync with the cloud. Remove Download comes in a later version."));
    case Case::appData:
        return shown(
            "lock.fill", Texts::text("App data"),
            Texts::text("In your Library: app data such as backups and attachments is managed by its app"));
    case Case::checking:
        return shown("hourglass", Texts::text("Checking"),
                     Texts::text("Checking whether the file is kept in sync with the cloud"));
    case Case::inReview:
        return shown("tray.full", Texts::text("In Review"), Texts::text("Already waiting in Review"), true);
    }
    return std::nullopt;
}

std::optional<PaletteCategory> largeFileTintCategory(const LargeFile& file) {
    // A package is decided here whatever its kind says: one without a category gets none, and the
    // switch below is not consulted. The two enums meet through their names, so a category renamed
    // in one must be renamed in the other.
    if (file.package) {
        // The data categories and the palette's categories share their names.
        return file.package->category ? parse<PaletteCategory>(name(*file.package->category)) : std::nullopt;
    }
    switch (file.kind) {
    case LargeFileKind::video:
    case LargeFileKind::image:
        return PaletteCategory::media;
    case LargeFileKind::installer:
        return PaletteCategory::applications;
    case LargeFileKind::package:
        return PaletteCategory::appData;
    case LargeFileKind::document:
    case LargeFileKind::archive:
    case LargeFileKind::backup:
        return PaletteCategory::documents;
    case LargeFileKind::other:
        break;
    }
    return std::nullopt;
}

AdaptiveRGB largeFileTint(const LargeFile& file) {
    const auto category = largeFileTintCategory(file);
    return category ? color(*category) : Palette::neutral().step(9);
}

QString refusedFolderNote(std::string_view folder, const QString& disk) {
    // The names are joined in rather than filled into placeholders, so their characters are not
    // interpreted. The spaces around them belong to the fixed pieces; trimming those would run the
    // words together.
    return bytesText(shownName(folder)) + Texts::text(" is not on ") + disk +
           Texts::text(
               ", so its files are not in this scan. To list them, choose its disk under Disk in this "
               "menu first.");
}

double largeFileShareWidth(std::int64_t allocated, std::int64_t largest, double trackWidth) {
    // At least 1, so a largest size of zero does not divide by zero. On a track of 120, a quarter
    // of the largest size gives 30 and a hundredth gives 1.2, raised to 6. There is no upper
    // limit: allocated must not exceed largest if the bar is to stay within its track.
    const double reference = static_cast<double>(std::max<std::int64_t>(largest, 1));
    return std::max(trackWidth * static_cast<double>(allocated) / reference, 6.0);
}

bool isPreviewable(const LargeFile& file, const LargeFileStatus& status) {
    using Case = LargeFileStatus::Case;
    // The status rules out just these two cases, so a file outside the home folder, on another
    // disk or already in Review can still be previewed.
    return !file.package && file.node && status.kind != Case::cloud && status.kind != Case::checking;
}

LargeFilesChipLook largeFilesChipLook(LargeFilesFilter::Chip chip) {
    using Chip = LargeFilesFilter::Chip;
    // The categories passed below match those largeFileTintCategory gives the same kinds, so a
    // chip has the colour of its rows that are not packages. Change the two together.
    const auto look = [](const char* title, const char* symbol, std::optional<PaletteCategory> category) {
        return LargeFilesChipLook{Texts::text(title), QString::fromLatin1(symbol), category};
    };
    switch (chip) {
    case Chip::videos:
        return look("Videos", "film", PaletteCategory::media);
    case Chip::images:
        return look("Images", "photo", PaletteCategory::media);
    case Chip::documents:
        return look("Documents", "doc.text.fill", PaletteCategory::documents);
    case Chip::archives:
        return look("Archives", "archivebox.fill", PaletteCategory::documents);
    case Chip::installers:
        return look("Installers", "opticaldiscdrive.fill", PaletteCategory::applications);
    case Chip::backups:
        return look("Backups", "clock.arrow.circlepath", PaletteCategory::documents);
    case Chip::packages:
        return look("Apps and libraries", "square.stack.3d.up.fill", PaletteCategory::appData);
    case Chip::downloads:
        // Leaves the switch for the return below, which also gives a look to a value outside the
        // enum. Downloads has no category because it is not tied to one kind's colour.
        break;
    }
    return look("Downloads", "arrow.down.circle.fill", std::nullopt);
}

QString monthYearText(std::chrono::system_clock::time_point date) {
    // The milliseconds are turned into a date in the local time zone, so the month is the user's:
    // 31 March 23:30 UTC reads as April two hours east of it.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return RelativeDates::wordsLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).date(),
                                                 QStringLiteral("MMM yyyy"));
}

} // namespace kelvarin
