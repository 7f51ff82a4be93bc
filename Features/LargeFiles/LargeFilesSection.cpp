/*
 * Turns the state of a LargeFilesModel and its selected scan session into the texts, flags and
 * option lists that QML shows, and turns menu and sheet input back into filter changes. Values are
 * computed when read, so nothing has to be kept in step apart from the finishing flag, the last
 * access answer and the preview. Input copies the model's filter, changes it and hands it back
 * through `writeFilter`; the model's signals then come back as `changed`, and the getters are read
 * again. `setModel` has to wire the model's signals, and `watchSession` those of the session,
 * before updates can flow. Without a model, getters give empty or neutral values and setters do
 * nothing.
 */
#include "Features/LargeFiles/LargeFilesSection.h"

#include "Features/LargeFiles/LargeFilesTexts.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Features/Review/DesktopOpen.h"
#include "Features/Review/ReviewReveal.h"

#include <QMetaEnum>
#include <QUrl>

#include <algorithm>

namespace kelvarin {

namespace {

// Bytes that are not valid UTF-8 become replacement characters, so the result is for showing only.
// A path that must find its file again has to keep its original bytes, as `previewFile_` does, or
// travel as a key from `pathKey`.
QString sectionText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// One menu entry. `value` is what the matching setter takes back, so its type follows the setter:
// a byte count for sizes, an enum name or a place key for the others.
QVariantMap option(const QString& title, const QVariant& value, bool chosen) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("value"), value},
            {QStringLiteral("chosen"), chosen}};
}

QString overText(std::int64_t bytes) {
    return Texts::filled("Over %@", SizeTexts::formatBytes(bytes));
}

} // namespace

LargeFilesSection::LargeFilesSection(QObject* parent) : QObject(parent) {
    ByteUnitsStore& units = ByteUnitsStore::shared();
    // The filter is moved to the new units before `changed` goes out, so a getter read in answer
    // to the signal formats a threshold that already fits them. This connection does not depend on
    // the model and lasts as long as the section.
    connect(&units, &ByteUnitsStore::valueChanged, this, [this, &units] {
        followUnits(units.value());
        Q_EMIT changed();
    });
}

void LargeFilesSection::setModel(LargeFilesModel* model) {
    // Setting the same model again must not connect its signals twice or announce a change that
    // did not happen.
    if (model == model_)
        return;
    // The old model may live on, so its connections are cut one by one; otherwise it would keep
    // raising `changed` for a section that no longer shows it.
    for (const auto& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    model_ = model;
    if (model_) {
        // The braced list needs one common type, so only signals with the same signature can join
        // it. One with other arguments needs a connect of its own.
        for (auto signal : {&LargeFilesModel::filterChanged, &LargeFilesModel::screenStateChanged,
                            &LargeFilesModel::rowsChanged, &LargeFilesModel::selectionChanged,
                            &LargeFilesModel::selectedRowChanged, &LargeFilesModel::refusedFolderChanged,
                            &LargeFilesModel::reportChanged})
            modelConnections_.push_back(connect(model_, signal, this, &LargeFilesSection::changed));
        // A new session needs more than `changed`: the watch has to move to it first, or later
        // phase and result changes would still be heard from the old one.
        modelConnections_.push_back(connect(model_, &LargeFilesModel::sessionChanged, this, [this] {
            watchSession();
            Q_EMIT changed();
        }));
        // The units may have changed while no section showed the model.
        followUnits(ByteUnitsStore::shared().value());
    }
    // Runs for a null model too, which drops the connections to the previous model's session and
    // announces the phase as idle.
    watchSession();
    Q_EMIT modelChanged();
    Q_EMIT changed();
}

void LargeFilesSection::setFinishing(bool finishing) {
    // QML feeds this flag back from `phaseChanged`, so repeats are likely; only a real change is
    // announced.
    if (finishing == finishing_)
        return;
    finishing_ = finishing;
    Q_EMIT changed();
}

void LargeFilesSection::setAccess(FullDiskAccess access) {
    access_ = std::move(access);
    recheckAccess();
}

void LargeFilesSection::recheckAccess() {
    // An access value without a probe counts as granted, so a missing `canRead` never makes the
    // section ask for access. The flag starts as true, so the first signal comes only when a probe
    // answers no.
    const bool granted = !access_.canRead || access_.canRead();
    if (granted == accessGranted_)
        return;
    accessGranted_ = granted;
    Q_EMIT changed();
}

ScanSession* LargeFilesSection::session() const {
    // Looked up afresh on each call rather than stored, so a getter cannot hold on to a session
    // that is no longer selected. A non-null result also proves that there is a model, which
    // `diskName` relies on.
    return model_ ? model_->sessions().selectedSession() : nullptr;
}

void LargeFilesSection::watchSession() {
    // Slot 0 holds the phase connection and slot 1 the result connection. Disconnecting an empty
    // or already cut connection does no harm, so the first call needs no special case.
    for (auto& connection : sessionConnections_)
        disconnect(connection);
    // Sent before the null check, because losing the session changes the phase as well: `phase`
    // then answers idle.
    Q_EMIT phaseChanged();
    ScanSession* shown = session();
    if (!shown)
        return;
    // The phase goes out first, so a directly connected handler can set `isFinishing` before
    // `changed` makes readers fetch the face again.
    sessionConnections_[0] = connect(shown, &ScanSession::phaseChanged, this, [this] {
        Q_EMIT phaseChanged();
        Q_EMIT changed();
    });
    sessionConnections_[1] = connect(shown, &ScanSession::resultChanged, this, &LargeFilesSection::changed);
}

void LargeFilesSection::writeFilter(const LargeFilesFilter& filter) {
    // No signal is raised here. `changed` follows from the signals of the model that `setModel`
    // connected.
    if (model_)
        model_->setFilter(filter);
}

// ---- Face and gate ----

LargeFilesFace LargeFilesSection::faceValue() const {
    if (!model_)
        return LargeFilesFace::gate;
    // The screen state crosses to `largeFilesFace` as the text of its enum key, so renaming an
    // enumerator of `ScreenState` changes what that function receives. `state` has to outlive the
    // call, since the view points into it.
    const QByteArray state = QMetaEnum::fromType<LargeFilesModel::ScreenState>().valueToKey(
        static_cast<int>(model_->screenState()));
    return largeFilesFace(std::string_view(state.constData(), static_cast<std::size_t>(state.size())),
                          finishing_);
}

QString LargeFilesSection::face() const {
    return sectionText(name(faceValue()));
}

QString LargeFilesSection::thresholdText() const {
    // Also the building block of the gate, count and empty-list texts, so they all show the
    // threshold in the same form.
    return model_ ? SizeTexts::formatBytes(model_->filter().threshold) : QString();
}

double LargeFilesSection::thresholdShareValue() const {
    return model_ ? thresholdShare(model_->filter().threshold) : 0;
}

QString LargeFilesSection::diskName() const {
    const ScanSession* shown = session();
    // `model_` needs no check of its own here, as `session` returns null without a model.
    return shown ? sectionText(model_->sessions().displayName(*shown)) : QString();
}

QString LargeFilesSection::phase() const {
    const ScanSession* shown = session();
    const auto value = shown ? shown->phase() : ScanSession::Phase::idle;
    return QString::fromLatin1(QMetaEnum::fromType<ScanSession::Phase>().valueToKey(static_cast<int>(value)));
}

QString LargeFilesSection::gateDetail() const {
    const ScanSession* shown = session();
    // The model is required for the filter, but a session is not: without one the text is built
    // for the idle phase and an empty disk name.
    if (!model_)
        return {};
    return gateDetailText(shown ? shown->phase() : ScanSession::Phase::idle, model_->filter().scope,
                          thresholdText(), diskName());
}

QString LargeFilesSection::scopeTextValue() const {
    return model_ ? scopeText(model_->filter().scope, diskName()) : QString();
}

bool LargeFilesSection::startupShown() const {
    return model_ && session() == model_->sessions().startupSession();
}

bool LargeFilesSection::disconnected() const {
    const ScanSession* shown = session();
    return shown && shown->isDisconnected();
}

// ---- Header ----

QString LargeFilesSection::sizeNumber() const {
    // Number and unit are cut from the same formatted text, here and in `sizeUnit`, so they belong
    // together. Without a model the total is 0, which still gives a text to split.
    return sizeParts(SizeTexts::formatBytes(model_ ? model_->rowList()->totalAllocated() : 0)).first;
}

QString LargeFilesSection::sizeUnit() const {
    return sizeParts(SizeTexts::formatBytes(model_ ? model_->rowList()->totalAllocated() : 0)).second;
}

QString LargeFilesSection::countLine() const {
    if (!model_)
        return {};
    // Both values go into one `arg` call, which fills the places in a single pass, so a percent
    // sign in the first text cannot be taken for a placeholder.
    return Texts::text("%1 over %2")
        .arg(SizeTexts::fileCountText(static_cast<qint64>(model_->rows().size())), thresholdText());
}

bool LargeFilesSection::stopped() const {
    const ScanSession* shown = session();
    return shown && shown->phase() == ScanSession::Phase::stopped;
}

// The pointers lead into the session's result and hold only as long as that result does. Callers
// use them at once and do not store them.
std::vector<const InaccessibleItem*> LargeFilesSection::unreadableInScope() const {
    std::vector<const InaccessibleItem*> found;
    const ScanSession* shown = session();
    if (!model_ || !shown || !shown->result())
        return found;
    // Each place counts its own: the home does not answer for the folders of the whole disk.
    const LargeFilesFilter& filter = model_->filter();
    const std::string home = model_->scopeHome();
    // A chosen folder that could not be read counts too: it is why nothing inside it is listed.
    const bool isFolder = filter.scope.kind == LargeFilesFilter::Scope::Kind::folder;
    // The test for the chosen folder compares exact bytes, so "/data" matches but "/data/" would
    // not. An exclusion wins over both ways of being in scope.
    for (const InaccessibleItem& item : shown->result()->inaccessible)
        if ((filter.isInScope(item.path, home) || (isFolder && item.path == filter.scope.folder)) &&
            !filter.isExcluded(item.path))
            found.push_back(&item);
    return found;
}

bool LargeFilesSection::scopeFolderUnreadable() const {
    // For the home or the whole disk the folder field has no say, so the answer is no before any
    // item is looked at.
    if (!model_ || model_->filter().scope.kind != LargeFilesFilter::Scope::Kind::folder)
        return false;
    const std::string& folder = model_->filter().scope.folder;
    // Searching the filtered list instead of the raw result means that a chosen folder which is
    // also excluded does not count.
    return std::ranges::any_of(unreadableInScope(),
                               [&folder](const InaccessibleItem* item) { return item->path == folder; });
}

QString LargeFilesSection::unreadableLine() const {
    // With three unreadable folders in scope, the last text is filled with the folder count for 3.
    // If one of them is the chosen folder itself, its path is named instead and the count is
    // dropped.
    const auto unreadable = unreadableInScope();
    if (unreadable.empty())
        return {};
    // Nothing inside a folder that could not be read was listed: that one folder is all there is to say.
    if (scopeFolderUnreadable())
        return Texts::filled("%@ could not be read, so its files are not listed",
                             sectionText(model_->filter().scope.folder));
    return Texts::filled("%@ could not be read, so their files are not listed",
                         SizeTexts::folderCountText(static_cast<qint64>(unreadable.size())));
}

bool LargeFilesSection::filtersBlamed() const {
    if (!model_)
        return false;
    const LargeFilesFilter& filter = model_->filter();
    // A size, age or chip filter is enough by itself, even when the chosen folder could not be
    // read. Only the place loses its share of the blame in that case.
    return sizeActive() || ageActive() || !filter.chips.empty() ||
           (placeActive() && !scopeFolderUnreadable());
}

bool LargeFilesSection::showsAccessLink() const {
    // One refusal for lack of permission is enough. Items that failed for other reasons still
    // count in `unreadableLine` but do not bring up the link.
    return std::ranges::any_of(unreadableInScope(), [](const InaccessibleItem* item) {
        return item->reason.kind == InaccessibleItem::Reason::Kind::permissionDenied;
    });
}

QString LargeFilesSection::undatedLine() const {
    if (!model_ || model_->hiddenWithoutLastOpened() < 1)
        return {};
    return Texts::filled("%@ have no last-opened date",
                         SizeTexts::fileCountText(model_->hiddenWithoutLastOpened()));
}

QString LargeFilesSection::emptyTitle() const {
    return Texts::filled("No files over %@", thresholdText());
}

QVariantMap LargeFilesSection::selectedRowValues() const {
    // The row number is passed on unchecked, so the case of no selection is left to `rowAt`.
    // `selectedSizeTooltip` takes an empty map to mean that there is none.
    return model_ ? model_->rowList()->rowAt(model_->selectedRow()) : QVariantMap();
}

QString LargeFilesSection::selectedSizeTooltip() const {
    const QVariantMap row = selectedRowValues();
    if (row.isEmpty())
        return {};
    // The keys must be spelled as `rowAt` writes them. A missing key would not fail but read as 0
    // bytes.
    return sizeTooltip(row.value(QStringLiteral("logical")).toLongLong(),
                       row.value(QStringLiteral("allocated")).toLongLong());
}

QVariantList LargeFilesSection::stripSegments(double width) const {
    QVariantList segments;
    if (!model_)
        return segments;
    const auto& rows = model_->rows();
    // Sizes are gathered in row order, so the row number of a segment can index `rows` directly
    // further down.
    std::vector<std::int64_t> sizes;
    sizes.reserve(rows.size());
    for (const auto& row : rows)
        sizes.push_back(row.file->allocated);
    const std::optional<std::string>& selection = model_->selection();
    // The namespace is needed: inside this method the plain name finds the member function, which
    // hides the free one that does the layout.
    for (const StripSegment& segment : kelvarin::stripSegments(sizes, width)) {
        QVariantMap values{
            {QStringLiteral("row"), segment.row},
            {QStringLiteral("width"), segment.width},
            {QStringLiteral("showsSymbol"), segment.showsSymbol},
            {QStringLiteral("showsSize"), segment.showsSize},
            {QStringLiteral("showsName"), segment.showsName},
            {QStringLiteral("isPadded"), segment.isPadded},
            {QStringLiteral("size"), SizeTexts::formatBytes(segment.bytes)},
        };
        // A negative row marks the segment that stands for the remaining files. Its title takes
        // ten files as shown on their own, so 25 rows give "15 more"; the 10 has to agree with the
        // free `stripSegments`.
        if (segment.row < 0) {
            values.insert(QStringLiteral("title"),
                          Texts::text("%1 more").arg(static_cast<qint64>(rows.size()) - 10));
            values.insert(QStringLiteral("symbol"), QStringLiteral("ellipsis"));
            // The same keys are set in both branches except `tooltip`, which only a segment for a
            // single file gets. An empty tint means no category, as for a file without one.
            values.insert(QStringLiteral("tint"), QString());
            values.insert(QStringLiteral("selected"), false);
        } else {
            const LargeFile& file = *rows[static_cast<std::size_t>(segment.row)].file;
            const auto category = largeFileTintCategory(file);
            values.insert(QStringLiteral("title"), sectionText(file.name));
            values.insert(QStringLiteral("symbol"), sectionText(file.symbol()));
            values.insert(QStringLiteral("tint"), category ? sectionText(name(*category)) : QString());
            // Matched by path and not by row number, so the mark stays with the file when the rows
            // are reordered.
            values.insert(QStringLiteral("selected"), selection && *selection == file.path);
            values.insert(QStringLiteral("tooltip"), sectionText(file.name) + QStringLiteral(", ") +
                                                         SizeTexts::formatBytes(file.allocated));
        }
        segments.push_back(values);
    }
    return segments;
}

// ---- Toolbar ----

bool LargeFilesSection::menusEnabled() const {
    const auto face = faceValue();
    // `finishing_` is tested here as well as inside `faceValue`, so the menus stay shut during the
    // pause whichever face comes out.
    return model_ && !finishing_ && (face == LargeFilesFace::empty || face == LargeFilesFace::list);
}

QString LargeFilesSection::sizeValue() const {
    return model_ ? overText(model_->filter().threshold) : QString();
}

bool LargeFilesSection::sizeActive() const {
    return model_ && sizeIsActive(model_->filter());
}

QString LargeFilesSection::ageValue() const {
    return model_ ? ageTitle(model_->filter().age) : QString();
}

bool LargeFilesSection::ageActive() const {
    // Only the age counts. Changing the basis while the age is `any` does not make the filter
    // active.
    return model_ && model_->filter().age != LargeFilesFilter::Age::any;
}

QString LargeFilesSection::placeValueText() const {
    return model_ ? placeValue(model_->filter()) : QString();
}

bool LargeFilesSection::placeActive() const {
    return model_ && placeIsActive(model_->filter(), startupShown());
}

QVariantList LargeFilesSection::thresholdOptions() const {
    QVariantList options;
    if (!model_)
        return options;
    const LargeFilesFilter& filter = model_->filter();
    // Remembers whether a preset equals the current threshold, so that a custom size can get an
    // entry of its own.
    bool listed = false;
    for (const std::int64_t bytes : LargeFilesFilter::thresholdPresets(filter.units)) {
        listed = listed || bytes == filter.threshold;
        options.push_back(
            option(overText(bytes), QVariant::fromValue<qint64>(bytes), bytes == filter.threshold));
    }
    // With presets of 100 MB and 1 GB, say, and a threshold of 750 MB, a third entry for 750 MB is
    // added at the end and marked as chosen. Without it the menu would show no choice.
    if (!listed)
        options.push_back(
            option(overText(filter.threshold), QVariant::fromValue<qint64>(filter.threshold), true));
    return options;
}

QVariantList LargeFilesSection::maximumOptions() const {
    QVariantList options;
    if (!model_)
        return options;
    const LargeFilesFilter& filter = model_->filter();
    // The -1 is a marker for `setMaximum`, which turns a negative number into no limit.
    options.push_back(
        option(Texts::text("No upper limit"), QVariant::fromValue<qint64>(-1), !filter.maximum));
    // Comparing the optional with a number is false when it is empty, so no preset is marked while
    // there is no upper limit.
    for (const std::int64_t bytes : LargeFilesFilter::maximumPresets(filter.units))
        options.push_back(option(Texts::filled("Up to %@", SizeTexts::formatBytes(bytes)),
                                 QVariant::fromValue<qint64>(bytes), filter.maximum == bytes));
    return options;
}

QVariantList LargeFilesSection::basisOptions() const {
    QVariantList options;
    if (!model_)
        return options;
    const auto basis = model_->filter().basis;
    // These strings go through `parse` in `setBasis`, so they have to remain names that it knows
    // for `AgeBasis`. A misspelt one would be ignored silently.
    options.push_back(option(Texts::text("Modified"), QStringLiteral("modified"),
                             basis == LargeFilesFilter::AgeBasis::modified));
    options.push_back(option(Texts::text("Last opened"), QStringLiteral("lastOpened"),
                             basis == LargeFilesFilter::AgeBasis::lastOpened));
    return options;
}

QVariantList LargeFilesSection::ageOptions() const {
    QVariantList options;
    if (!model_)
        return options;
    // The entries come from the enum itself, so a new age appears here without further work once
    // `ageTitle` has a text for it. `name` gives the key that `setAge` parses back.
    for (const auto age : enumCases<LargeFilesFilter::Age>())
        options.push_back(option(ageTitle(age), sectionText(name(age)), model_->filter().age == age));
    return options;
}

QVariantList LargeFilesSection::scopeOptions() const {
    QVariantList options;
    if (!model_)
        return options;
    const auto& scope = model_->filter().scope;
    using Kind = LargeFilesFilter::Scope::Kind;
    // Home is offered only while the startup disk is shown.
    if (startupShown())
        options.push_back(option(Texts::text("Home"), QStringLiteral("home"), scope.kind == Kind::home));
    options.push_back(option(Texts::text("Whole disk"), QStringLiteral("disk"), scope.kind == Kind::disk));
    // Shows the current choice only. `setScope` ignores the "folder" key, so picking this entry
    // again changes nothing; a folder is set through `useFolder`.
    if (scope.kind == Kind::folder)
        options.push_back(option(placeTitle(scope), QStringLiteral("folder"), true));
    return options;
}

QVariantList LargeFilesSection::excludedOptions() const {
    QVariantList options;
    if (!model_)
        return options;
    // The key stands for the exact path and is turned back by `pathOfKey` in `showAgain`. The
    // title is no substitute, as two excluded folders can share a last component.
    for (const std::string& path : model_->filter().excluded)
        options.push_back(QVariantMap{
            {QStringLiteral("key"), pathKey(path)},
            {QStringLiteral("title"), Texts::filled("Show %@ Again", sectionText(lastComponent(path)))}});
    return options;
}

void LargeFilesSection::selectSegment(int row) {
    // The segment for the remaining files carries a negative row, so a click on it selects
    // nothing.
    if (model_ && row >= 0)
        model_->selectRow(row);
}

void LargeFilesSection::setThreshold(qint64 bytes) {
    if (!model_)
        return;
    // The filter is copied, changed in one field and written back whole, so the other settings are
    // kept; the other menu setters work the same way. The number is taken as given, and typed text
    // is checked earlier, in `applySheet`.
    LargeFilesFilter filter = model_->filter();
    filter.threshold = bytes;
    writeFilter(filter);
}

void LargeFilesSection::setMaximum(qint64 bytes) {
    if (!model_)
        return;
    LargeFilesFilter filter = model_->filter();
    // Any negative number lifts the limit, not just -1. Zero is not negative and would be stored
    // as a real limit of 0 bytes.
    filter.maximum = bytes < 0 ? std::nullopt : std::optional<std::int64_t>(bytes);
    writeFilter(filter);
}

void LargeFilesSection::setBasis(const QString& basis) {
    // Text that names no known basis gives an empty result, and the filter stays as it was.
    const auto parsed = parse<LargeFilesFilter::AgeBasis>(basis.toStdString());
    if (!model_ || !parsed)
        return;
    LargeFilesFilter filter = model_->filter();
    filter.basis = *parsed;
    writeFilter(filter);
}

void LargeFilesSection::setAge(const QString& age) {
    const auto parsed = parse<LargeFilesFilter::Age>(age.toStdString());
    if (!model_ || !parsed)
        return;
    LargeFilesFilter filter = model_->filter();
    filter.age = *parsed;
    writeFilter(filter);
}

void LargeFilesSection::setScope(const QString& key) {
    if (!model_)
        return;
    LargeFilesFilter filter = model_->filter();
    // Only the two fixed places can be named by key. Other keys return before the write, so the
    // current scope is kept.
    if (key == QLatin1String("home"))
        filter.scope = LargeFilesFilter::Scope::home();
    else if (key == QLatin1String("disk"))
        filter.scope = LargeFilesFilter::Scope::disk();
    else
        return;
    writeFilter(filter);
}

std::optional<std::string> LargeFilesSection::pathOfFolder(const QUrl& folder) {
    auto path = pathOfFileURL(folder);
    // "/data/" becomes "/data", so it can equal a path stored without the slash. The size check
    // keeps the root "/" from turning into an empty path, and a URL without a usable path passes
    // through as empty.
    if (path && path->size() > 1 && path->ends_with('/'))
        path->pop_back();
    return path;
}

void LargeFilesSection::useFolder(const QUrl& folder) {
    auto path = pathOfFolder(folder);
    // Whether the folder is accepted or refused is settled in the model; a refusal shows up later
    // through `refusedFolder`.
    if (model_ && path)
        model_->useFolder(std::move(*path));
}

void LargeFilesSection::excludeFolder(const QUrl& folder) {
    const auto path = pathOfFolder(folder);
    if (model_ && path)
        model_->exclude(*path);
}

void LargeFilesSection::showAgain(const QString& key) {
    const auto path = pathOfKey(key);
    if (!model_ || !path)
        return;
    LargeFilesFilter filter = model_->filter();
    // Removes every entry equal to the path, so a folder listed twice still comes back with one
    // click. A path that is not in the list leaves it unchanged.
    std::erase(filter.excluded, *path);
    writeFilter(filter);
}

void LargeFilesSection::resetFilters() {
    if (!model_)
        return;
    // Units come from the shared store and not from the old filter. Home is only the wished-for
    // place: `fittedScope` decides what the reset filter really gets, and what survives of the old
    // filter is up to `resetFilter`.
    const ByteUnits units = ByteUnitsStore::shared().value();
    writeFilter(resetFilter(model_->filter(), units, model_->fittedScope(LargeFilesFilter::Scope::home())));
}

void LargeFilesSection::followUnits(ByteUnits units) {
    // The comparison keeps a filter that already has these units from being converted and written
    // again, as happens when `setModel` calls this for a model that is up to date.
    if (model_ && units != model_->filter().units)
        writeFilter(filterInUnits(model_->filter(), units));
}

void LargeFilesSection::clearRefused() {
    if (model_)
        model_->setRefusedFolder(std::nullopt);
}

QString LargeFilesSection::refusedTitle() const {
    return Texts::filled("Choose a folder on %@", diskName());
}

QString LargeFilesSection::refusedMessage() const {
    // Empty while no folder has been refused, which is also the state after `clearRefused`.
    if (!model_ || !model_->refusedFolder())
        return {};
    return refusedFolderNote(*model_->refusedFolder(), diskName());
}

// ---- Sheet ----

QString LargeFilesSection::unitTitle() const {
    return model_ && model_->filter().units == ByteUnits::binary ? Texts::text("MiB") : Texts::text("MB");
}

qint64 LargeFilesSection::sheetStart() const {
    // Expressed in the filter's own units, the ones `unitTitle` names and `sheetThreshold` reads
    // typed text in. The three have to agree, or an unchanged number would be applied as another
    // size.
    return model_ ? sheetUnits(model_->filter().threshold, model_->filter().units) : 0;
}

bool LargeFilesSection::sheetCanApply(const QString& typed) const {
    // Uses the same parser as `applySheet`, so text accepted here is also accepted there while the
    // filter's units stay the same.
    return model_ && sheetThreshold(typed, model_->filter().units).has_value();
}

bool LargeFilesSection::applySheet(const QString& typed) {
    if (!model_)
        return false;
    const auto threshold = sheetThreshold(typed, model_->filter().units);
    // False means that the text was not usable and the filter was left alone, so a caller can tell
    // whether the input took effect.
    if (!threshold)
        return false;
    setThreshold(*threshold);
    return true;
}

// ---- Preview ----

void LargeFilesSection::preview(int row) {
    // The row number comes from QML and may be out of date after the rows were replaced, so it is
    // checked against the current list before it is used as an index.
    if (!model_ || row < 0 || row >= static_cast<int>(model_->rows().size()))
        return;
    const LargeFileRow& shown = model_->rows()[static_cast<std::size_t>(row)];
    if (!isPreviewable(*shown.file, shown.status))
        return;
    // Asking again for the file already on show does nothing, so its row values stay those copied
    // when the preview opened.
    if (shown.file->path == previewFile_)
        return;
    const QString path = sectionText(shown.file->path);
    // Path and row values are copied, so the preview does not depend on the rows, which may be
    // replaced while it is open. The decoded path is for QML, and the exact bytes are for opening
    // the file.
    previewPath_ = path;
    previewFile_ = shown.file->path;
    previewRow_ = model_->rowList()->rowAt(row);
    Q_EMIT previewChanged();
}

void LargeFilesSection::closePreview() {
    // An empty path marks that nothing is previewed, so a second close raises no signal.
    if (previewPath_.isEmpty())
        return;
    previewPath_.clear();
    previewFile_.clear();
    previewRow_.clear();
    Q_EMIT previewChanged();
}

void LargeFilesSection::openFolderOfRow(int row) const {
    if (!model_ || row < 0 || row >= static_cast<int>(model_->rows().size()))
        return;
    // The desktop's opener on a thread of its own, after the reveal's check of the folder.
    const std::string folder(parentOf(model_->rows()[static_cast<std::size_t>(row)].file->path));
    // When `openFile` is set it takes over completely, and neither the desktop's opener nor the
    // reveal is involved.
    if (openFile)
        openFile(folder);
    else
        DesktopOpen::open(folder, [](const std::string& path) { ReviewReveal::shared().reveal({path}); });
}

void LargeFilesSection::openPreviewed() const {
    if (previewFile_.empty())
        return;
    // Opens by the exact bytes, since the decoded `previewPath_` may no longer name the file if
    // its path is not valid UTF-8.
    if (openFile)
        openFile(previewFile_);
    else
        DesktopOpen::open(previewFile_,
                          [](const std::string& path) { ReviewReveal::shared().reveal({path}); });
}

QUrl LargeFilesSection::folderPickerStartUrl() const {
    // Without a model the URL is empty, so a caller gets no start folder.
    return model_ ? fileURLOfPath(model_->folderPickerStart()) : QUrl();
}

} // namespace kelvarin
