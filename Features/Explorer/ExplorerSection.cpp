/*
 * Turns the state of an ExplorerModel and its scan session into strings, maps and row lists that
 * QML can read, and passes the user's actions back to the model. setModel connects the model's
 * signals, watchSession those of the session behind it, and both lead to the section's own change
 * signals. Until a tree is ready, faceValue picks a gate or notice, and the gate's folders are
 * worked out on each read from the listed names, the session's preview and the last count. The
 * card is instead stored by changeCard and compared with its successor, so that an unchanged one
 * raises no signal.
 */
#include "Features/Explorer/ExplorerSection.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/SleepingTree.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/DesktopOpen.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/ScanSessions/HUDSession.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kelvarin {

namespace {

// The length is passed along, so the view needs no closing zero. Bytes that are not valid UTF-8
// become replacement characters, so the text is for display and cannot always be turned back into
// the name on disk.
QString bytesText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The symbol of a row kind where there is no picture.
QString kindSymbol(ExplorerRow::Kind kind) {
    using Kind = ExplorerRow::Kind;
    switch (kind) {
    case Kind::folder:
        return QStringLiteral("folder.fill");
    case Kind::package:
        return QStringLiteral("shippingbox.fill");
    case Kind::smallFiles:
        return QStringLiteral("doc.on.doc");
    case Kind::unreadable:
        return QStringLiteral("lock.fill");
    case Kind::file:
    case Kind::listedFile:
    case Kind::other:
        break;
    }
    return QStringLiteral("doc");
}

// The keys must match itemRoles, as fillRows looks the values up by role name and a missing key
// gives an empty value. "shown" is left out because fillRows sets it itself.
QVariantMap itemValues(const ExplorerDetails::Item& item, const std::string& folder) {
    using Kind = ExplorerDetails::Item::Kind;
    QString detail;
    switch (item.kind) {
    case Kind::folder:
    case Kind::smallFiles:
        detail = SizeTexts::fileCountText(item.files);
        break;
    case Kind::file:
        detail = Texts::text("File");
        break;
    case Kind::unreadable:
        detail = Texts::text("Could not be read");
        break;
    case Kind::empty:
        detail = Texts::text("Empty");
        break;
    case Kind::mountedDisk:
        detail = ExplorerFormat::mountedDiskText();
        break;
    }
    // Each kind gets either an icon or a symbol: these three leave the symbol empty, and the other
    // three leave the icon source empty.
    const bool showsIcon = item.kind == Kind::folder || item.kind == Kind::file || item.kind == Kind::empty;
    // The id leaves as a double, which holds any 32-bit id exactly, and revealNode turns it back.
    // Only a plain folder is enabled; "kind" is "folder" for everything but a file.
    return {
        {"id", double(item.id.raw)},
        {"name", item.kind == Kind::smallFiles ? Texts::text("Small files") : bytesText(item.name)},
        {"detail", detail},
        {"size", item.kind == Kind::unreadable || item.kind == Kind::empty || item.kind == Kind::mountedDisk
                     ? QString()
                     : SizeTexts::formatBytes(item.size)},
        {"kind", item.kind == Kind::file ? QStringLiteral("file") : QStringLiteral("folder")},
        {"isEnabled", item.kind == Kind::folder},
        {"isDimmed", item.kind == Kind::empty},
        {"iconSource", showsIcon ? FileIconProvider::fileSource(joinPath(folder, item.name)) : QString()},
        {"symbol", item.kind == Kind::smallFiles    ? QStringLiteral("doc.on.doc")
                   : item.kind == Kind::unreadable  ? QStringLiteral("lock.fill")
                   : item.kind == Kind::mountedDisk ? QStringLiteral("externaldrive")
                                                    : QString()}};
}

// The most facts a card tells.
constexpr int mostFacts = 7;
// "shown" must stay the last role in both lists: fillRows copies the roles before it from the map
// and writes the last one through values.back().
const QList<QByteArray> factRoles = {"title", "value", "shown"};
const QList<QByteArray> itemRoles = {"id",       "name",      "detail",     "size",   "kind",
                                     "isDimmed", "isEnabled", "iconSource", "symbol", "shown"};

// The rows of a fixed-count list from maps keyed by its roles' names: a row past the maps keeps
// its values, not shown, so its texts are not laid out again.
void fillRows(RowListModel& list, const QList<QByteArray>& roles, const QVariantList& maps) {
    // Works on a copy that goes back whole through setRows. The number of rows and their keys stay
    // as standIn made them: with five rows and three maps, rows 0 to 2 get new values and rows 3
    // and 4 only lose "shown".
    std::vector<RowListModel::Row> rows = list.rows();
    for (std::size_t at = 0; at < rows.size(); ++at) {
        QVariantList& values = rows[at].values;
        if (qsizetype(at) < maps.size()) {
            const QVariantMap map = maps[qsizetype(at)].toMap();
            for (qsizetype role = 0; role + 1 < roles.size(); ++role)
                values[role] = map.value(QString::fromLatin1(roles[role]));
        }
        values.back() = qsizetype(at) < maps.size();
    }
    list.setRows(std::move(rows));
}

// Rows the hidden card lays out before the first focus, so their texts and fonts are ready: a
// folder's fact titles, which the first focus then leaves as they are.
void standIn(RowListModel& list, const QList<QByteArray>& roles, const QVariantList& maps) {
    // Each row starts with one empty value per role, because fillRows assigns by index and needs
    // the places to exist. The key is the row's position, so it stays the same whichever item the
    // row later shows.
    std::vector<RowListModel::Row> rows;
    for (qsizetype at = 0; at < maps.size(); ++at)
        rows.push_back({.key = QString::number(at), .values = QVariantList(roles.size())});
    list.setRows(std::move(rows));
    fillRows(list, roles, maps);
}

} // namespace

ExplorerSection::ExplorerSection(QObject* parent)
    : QObject(parent), units_(ByteUnitsStore::shared().value()), card_{{"isPresent", false}},
      factRows_(new RowListModel(factRoles, this)), largestRows_(new RowListModel(itemRoles, this)) {
    QVariantList facts;
    for (const char* title : {"On disk", "Files", "Modified", "Last opened", "Access", "Size"})
        facts.append(QVariantMap{{"title", Texts::text(title)}, {"value", QStringLiteral("1.0 GB")}});
    standIn(*factRows_, factRoles, facts);
    // The id of -1 names no node, and revealNode turns it down.
    const QVariantMap item{{"id", -1.0},
                           {"name", QStringLiteral("Folder")},
                           {"detail", Texts::text("File")},
                           {"size", QStringLiteral("1.0 GB")},
                           {"kind", QStringLiteral("file")},
                           {"isDimmed", false},
                           {"isEnabled", false},
                           {"iconSource", QString()},
                           {"symbol", QStringLiteral("doc")}};
    standIn(*largestRows_, itemRoles, QVariantList(largestCount(), item));
    ByteUnitsStore& units = ByteUnitsStore::shared();
    // followUnits comes first, so that the filter's bounds are in the new units before bindings
    // read again. The card is remade too, as its size texts are made with it and kept.
    connect(&units, &ByteUnitsStore::valueChanged, this, [this, &units] {
        followUnits(units.value());
        Q_EMIT changed();
        Q_EMIT gateChanged();
        changeCard();
    });
}

ExplorerSection::~ExplorerSection() = default;

void ExplorerSection::setModel(ExplorerModel* model) {
    if (model == model_)
        return;
    // Without this, the former model's signals would go on driving the section after the switch.
    for (const auto& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    model_ = model;
    // Counted and listed folders belong to the former model's scope. Clearing listedRoot_ as well
    // makes listIfNeeded list again even when the new model has the same root.
    lastCounted_.clear();
    listed_.clear();
    listedRoot_.clear();
    if (model_) {
        // For changes that can touch the face, the gate and the card alike. The session is
        // followed first, since a new scope may bring another one, and a listing is considered
        // before bindings are told to read again.
        const auto refresh = [this] {
            watchSession();
            listIfNeeded();
            Q_EMIT changed();
            Q_EMIT gateChanged();
            changeCard();
        };
        // Details and the adding state only show on the card, so the gate is left alone.
        const auto card = [this] { changeCard(); };
        modelConnections_ = {
            connect(model_, &ExplorerModel::treeStateChanged, this, refresh),
            connect(model_, &ExplorerModel::linesChanged, this, refresh),
            connect(model_, &ExplorerModel::searchChanged, this, refresh),
            connect(model_, &ExplorerModel::detailsChanged, this, card),
            connect(model_, &ExplorerModel::isAddingChanged, this, card),
            connect(model_, &ExplorerModel::shownChanged, this, [this] { shownChanged(); }),
            connect(&model_->scopeModel(), &ExplorerScopeModel::scopeChanged, this, refresh),
            connect(&model_->scopeModel(), &ExplorerScopeModel::unscannedChanged, this, refresh),
        };
    }
    // The connections report later changes only, so the present state is taken over by hand. With
    // no model these calls let go of the session and drop the shown scan.
    watchSession();
    shownChanged();
    listIfNeeded();
    Q_EMIT modelChanged();
    Q_EMIT changed();
    Q_EMIT gateChanged();
    changeCard();
}

void ExplorerSection::setFinishing(bool finishing) {
    if (finishing == finishing_)
        return;
    // While this is set, faceValue gives the gate even if the tree is ready, so a listing may
    // become due here and one is tried before the signal.
    finishing_ = finishing;
    listIfNeeded();
    Q_EMIT changed();
}

void ExplorerSection::setLive(bool live) {
    if (live == live_)
        return;
    // On the gate, folders are listed only while live, so turning this on can start the listing
    // that was held back.
    live_ = live;
    listIfNeeded();
    Q_EMIT changed();
}

ScanSession* ExplorerSection::session() const {
    // The pointer is borrowed: the scope model keeps the session, and callers here use it at once.
    return model_ ? model_->scopeModel().session().get() : nullptr;
}

ScanSession* ExplorerSection::sessionObject() const {
    return session();
}

void ExplorerSection::watchSession() {
    ScanSession* current = session();
    // refresh calls this on many signals; the comparison keeps the connections, and raises no
    // signals, while the session is the same.
    if (current == watched_)
        return;
    for (const auto& connection : sessionConnections_)
        disconnect(connection);
    sessionConnections_.clear();
    watched_ = current;
    if (current) {
        const auto gate = [this] { Q_EMIT gateChanged(); };
        // The preview and the classification are not copied here: their signals only make bindings
        // read the gate again, and gateFolders fetches the current values. A new revision goes
        // through revisionChanged, which also keeps the last count.
        sessionConnections_ = {
            connect(current, &ScanSession::phaseChanged, this,
                    [this] {
                        Q_EMIT phaseChanged();
                        Q_EMIT changed();
                        Q_EMIT gateChanged();
                    }),
            connect(current, &ScanSession::previewChanged, this, gate),
            connect(current, &ScanSession::classificationChanged, this, gate),
            connect(current, &ScanSession::disconnectedChanged, this, [this] { Q_EMIT changed(); }),
            connect(current, &ScanSession::volumeChanged, this, [this] { Q_EMIT changed(); }),
            connect(current, &ScanSession::revisionChanged, this, [this] { revisionChanged(); }),
        };
    }
    // Sent also when the session has gone, so that readers see the null session and the empty
    // phase.
    Q_EMIT sessionChanged();
    Q_EMIT phaseChanged();
}

ExplorerFace ExplorerSection::faceValue() const {
    // finishing_ outranks the tree state, so a tree that is already ready stays behind the gate
    // until finishing ends.
    if (finishing_ || !model_)
        return ExplorerFace::gate;
    switch (model_->treeState()) {
    case ExplorerTreeState::noResult:
    case ExplorerTreeState::scanning:
    case ExplorerTreeState::building:
        return ExplorerFace::gate;
    case ExplorerTreeState::failed:
        return ExplorerFace::lockedGate;
    case ExplorerTreeState::notInScan:
        return ExplorerFace::notInScan;
    case ExplorerTreeState::ready:
        break;
    }
    return ExplorerFace::working;
}

QString ExplorerSection::faceName() const {
    switch (faceValue()) {
    case ExplorerFace::gate:
        return QStringLiteral("gate");
    case ExplorerFace::lockedGate:
        return QStringLiteral("lockedGate");
    case ExplorerFace::notInScan:
        return QStringLiteral("notInScan");
    case ExplorerFace::working:
        break;
    }
    return QStringLiteral("working");
}

QString ExplorerSection::phase() const {
    const ScanSession* current = session();
    return current ? gatePhaseName(current->phase()) : QString();
}

bool ExplorerSection::disconnected() const {
    return model_ && model_->scopeModel().isDisconnected();
}

double ExplorerSection::scopeUsedShare() const {
    const ScanSession* current = session();
    // A missing volume or a total of zero gives 0 and avoids dividing by zero. Used 300 of 400
    // gives 0.75, and the clamp holds odd figures within 0 to 1.
    if (!current || !current->volume() || current->volume()->total <= 0)
        return 0;
    return std::clamp(double(current->volume()->used()) / double(current->volume()->total), 0.0, 1.0);
}

QString ExplorerSection::scopeTitle() const {
    return model_ ? model_->scopeModel().label().title : QString();
}

QString ExplorerSection::gateDetail() const {
    const ScanSession* current = session();
    const bool scanning = current && current->phase() == ScanSession::Phase::scanning;
    return Texts::text(scanning ? "Folders fill as they are counted" : "Every folder, largest first");
}

// ---- The gate ----

std::vector<ExplorerGateReadout::Folder> ExplorerSection::gateFolders() const {
    // Worked out anew on each call. gateRows, treeNames and treeLit all start from here, so with
    // unchanged inputs their entries line up by position. A session is only reached through
    // model_, so past the test below model_ is set.
    const ScanSession* current = session();
    if (!current)
        return {};
    const auto lines = ExplorerPreviewLines::lines(model_->scopeModel().rootPath(), current->preview(),
                                                   current->classification());
    return ExplorerGateReadout::folders(listed_, lines, lastCounted_,
                                        current->phase() == ScanSession::Phase::idle);
}

void ExplorerSection::revisionChanged() {
    const ScanSession* current = session();
    // Only the gate reads the last count, so other faces skip the work.
    if (current && faceValue() == ExplorerFace::gate) {
        const auto lines = ExplorerPreviewLines::lines(model_->scopeModel().rootPath(), current->preview(),
                                                       current->classification());
        // The empty lists leave out the listed names and the former count, so only what the
        // session has counted now comes back. An empty answer does not replace lastCounted_, which
        // keeps the gate's last known folders when the preview runs empty.
        if (auto counted = ExplorerGateReadout::folders({}, lines, {}, false); !counted.empty())
            lastCounted_ = std::move(counted);
    }
    Q_EMIT gateChanged();
}

void ExplorerSection::setLastCounted(std::vector<ExplorerGateReadout::Folder> folders) {
    lastCounted_ = std::move(folders);
    Q_EMIT gateChanged();
}

QVariantList ExplorerSection::gateRows() const {
    QVariantList rows;
    for (const auto& folder : gateFolders()) {
        const QString title = bytesText(folder.name);
        rows.append(QVariantMap{{"id", title},
                                {"title", title},
                                {"value", folder.bytes ? SizeTexts::formatBytes(*folder.bytes) : QString()},
                                {"share", folder.share},
                                {"isLocked", folder.isUnreadable}});
    }
    return rows;
}

QStringList ExplorerSection::treeNames() const {
    QStringList names;
    for (const auto& folder : gateFolders())
        names.append(bytesText(folder.name));
    return names;
}

void ExplorerSection::setProgress(double progress) {
    // The same value raises no signal; each gateChanged makes bindings work out the gate's folders
    // again.
    if (progress == progress_)
        return;
    progress_ = progress;
    Q_EMIT gateChanged();
}

QList<double> ExplorerSection::treeLit() const {
    const auto lights = ExplorerGateReadout::lights(gateFolders(), progress_);
    return QList<double>(lights.begin(), lights.end());
}

QStringList ExplorerSection::listedNames() const {
    QStringList names;
    for (const std::string& name : listed_)
        names.append(bytesText(name));
    return names;
}

QVariantList ExplorerSection::lockedRows() const {
    QVariantList rows;
    for (const QString& name : listedNames())
        rows.append(QVariantMap{
            {"id", name}, {"title", name}, {"value", QString()}, {"share", 0.0}, {"isLocked", true}});
    return rows;
}

QStringList ExplorerSection::lockedNames() const {
    const QStringList names = listedNames();
    // Three empty names take the place of a missing listing, so the result never comes back empty.
    return names.isEmpty() ? QStringList{QString(), QString(), QString()} : names;
}

void ExplorerSection::listIfNeeded() {
    // One listing runs at a time. A call that arrives meanwhile is not lost, as the callback calls
    // this method again when it is done.
    if (!model_ || listing_)
        return;
    const ExplorerFace face = faceValue();
    if (!(face == ExplorerFace::gate && live_) && face != ExplorerFace::lockedGate)
        return;
    const std::string root = model_->scopeModel().rootPath();
    // A root is listed once. A listing that failed is remembered too, with no names, and is not
    // tried again until the root changes or another model is set.
    if (root == listedRoot_)
        return;
    // Set before the call: if the answer came before listFolder returned, setting it afterwards
    // would leave it on for good.
    listing_ = true;
    // The section may be gone when the answer arrives, so the callback holds a QPointer. It also
    // keeps the root that was asked for, since the scope's root may differ by then.
    model_->listFolder(root, [self = QPointer<ExplorerSection>(this), root](ExplorerModel::Listing listing) {
        if (!self)
            return;
        // Must be cleared before the call at the end, which would otherwise return at once.
        self->listing_ = false;
        std::vector<SleepingTree::Entry> entries;
        // A failed listing counts as an empty one. Only entries that are directories themselves
        // are marked as folders.
        for (const FolderListing::Entry& entry : listing.value_or(std::vector<FolderListing::Entry>{}))
            entries.push_back({entry.name, entry.kind == NodeKind::directory});
        self->listed_ = SleepingTree::folderNames(entries);
        self->listedRoot_ = root;
        Q_EMIT self->gateChanged();
        // The scope may have moved on while this one was listed.
        self->listIfNeeded();
    });
}

// ---- The card ----

// The card is made once per change however many bindings read it, and told only when it differs.
// The new one is in place before the signal: QML bindings hear a signal before any connected slot.
void ExplorerSection::changeCard() {
    QVariantMap made = makeCard();
    if (made == card_)
        return;
    card_ = std::move(made);
    const bool present = card_.value("isPresent").toBool();
    // When the card goes away, the rows and the head keep their last values, so a card that fades
    // out is not emptied first and the same item can return without new head signals.
    if (present) {
        fillRows(*factRows_, factRoles, card_.value("facts").toList());
        fillRows(*largestRows_, itemRoles, card_.value("largest").toList());
        // The head is the card without its two lists, with only the count of the larger one kept.
        // If just a fact's value changes, the rows and cardChanged carry it, and cardHeadChanged
        // is not sent.
        QVariantMap head = card_;
        head.remove("facts");
        head.insert("largestCount", head.take("largest").toList().size());
        if (head != cardHead_) {
            cardHead_ = std::move(head);
            Q_EMIT cardHeadChanged();
        }
    }
    // Comes after the rows and the head are filled, so whoever reacts to a card appearing finds
    // its content in place.
    if (present != hasCard_) {
        hasCard_ = present;
        Q_EMIT hasCardChanged();
    }
    Q_EMIT cardChanged();
}

QVariantMap ExplorerSection::makeCard() const {
    // Without a model, details or a tree, the map has this one key and none of the others.
    if (!model_ || !model_->details() || !model_->tree())
        return {{"isPresent", false}};
    const ExplorerDetails& details = *model_->details();
    const ExplorerLine& line = details.line;
    const ExplorerRow& row = line.row;
    const ExplorerTree& tree = *model_->tree();
    const ExplorerRow::Facts values = model_->outline().facts(row.id, tree);
    using Kind = ExplorerRow::Kind;
    using Case = ExplorerItemStatus::Case;

    QString backTitle;
    // The tree's root goes by the scope's title, and any other parent by its own name.
    if (details.parent)
        backTitle = details.parent->id == tree.root ? model_->scopeModel().label().title
                                                    : bytesText(details.parent->name);
    const ScanSession* current = session();
    const auto badge = current ? ExplorerFormat::badge(line.status, current->rules()) : std::nullopt;
    // All three must hold. isAdding is among them so that the button goes off while an earlier
    // addition is still under way; isAddingChanged then remakes the card.
    const bool addEnabled = line.status.kind == Case::available && model_->canAdd() && !model_->isAdding();

    QVariantList facts;
    for (const auto& fact : ExplorerFormat::facts(row, values, details))
        facts.append(QVariantMap{{"title", fact.title}, {"value", fact.value}});
    QVariantList largest;
    for (const auto& item : details.largest)
        largest.append(itemValues(item, details.path));

    const bool canPreview = ExplorerDetails::canPreview(row.kind, row.flags, details.cloud, line.status);
    // These two rows have no picture, no icon and no way to open them, and are drawn by their
    // symbol alone.
    const bool noPicture = row.kind == Kind::smallFiles || row.kind == Kind::unreadable;
    const bool isFile = row.kind == Kind::file || row.kind == Kind::listedFile;
    // A file's own picture over the theme's icon; a folder's or a package's icon from the folder.
    QString picture;
    if (!noPicture && ((canPreview && isFile) || row.kind == Kind::package))
        picture = FileIconProvider::thumbnailSource(details.path, 480);
    const QString icon = noPicture ? QString() : FileIconProvider::fileSource(details.path);

    // When adding is off and the status has a badge, addHelp gives the badge's detail as the
    // reason. pictureKey joins the path and the preview answer, as in "/a/b.png|true", so it
    // changes when either does, even if the path stays the same.
    return {{"isPresent", true},
            {"hasBack", details.parent.has_value()},
            {"backTitle", backTitle},
            {"title", ExplorerFormat::displayName(row.kind, values.name, values.itemCount)},
            {"kindTitle", ExplorerFormat::kindTitle(row.kind)},
            {"canOpen", details.cloud != ExplorerDetails::Cloud::notDownloaded && !noPicture},
            {"showsReveal", row.kind != Kind::smallFiles},
            {"showsAdd", line.status.kind != Case::listedFile},
            {"addEnabled", addEnabled},
            {"addHelp", addEnabled || !badge ? Texts::text("Add to Review") : badge->detail},
            {"hasStatus", badge.has_value()},
            {"statusSymbol", badge ? badge->symbol : QString()},
            {"statusDetail", badge ? badge->detail : QString()},
            {"facts", facts},
            // Shown as the user names the home, which may reach it through a link.
            {"path", bytesText(FileSystemEnvironment::inNamedHome(details.path))},
            {"largest", largest},
            {"symbol", kindSymbol(row.kind)},
            {"tint", ExplorerFormat::categoryColorName(line.category)},
            {"pictureKey",
             bytesText(details.path) + (canPreview ? QStringLiteral("|true") : QStringLiteral("|false"))},
            {"pictureSource", picture},
            {"iconSource", icon}};
}

// Moves to the parent through the model and leaves the card alone; changeCard remakes it when the
// model reports new details.
void ExplorerSection::goBack() {
    if (model_ && model_->details() && model_->details()->parent)
        model_->reveal(model_->details()->parent->id);
}

void ExplorerSection::closeCard() {
    if (model_)
        model_->setFocus(std::nullopt);
}

void ExplorerSection::openItem() {
    if (!model_ || !model_->details())
        return;
    // A copy, because opening may lead to other details while the path is still in use. If
    // openPath is set, it takes the place of the desktop's own opening.
    const std::string path = model_->details()->path;
    if (openPath) {
        openPath(path);
        return;
    }
    // The callback takes its own copy of revealPath and does not hold the section, so it can run
    // after the section is gone.
    DesktopOpen::open(path, [reveal = revealPath](const std::string& shown) {
        if (reveal)
            reveal(shown);
        else
            ReviewReveal::shared().reveal({shown});
    });
}

void ExplorerSection::showItem() {
    if (!model_ || !model_->details())
        return;
    if (revealPath)
        revealPath(model_->details()->path);
    else
        ReviewReveal::shared().reveal({model_->details()->path});
}

void ExplorerSection::addItem() {
    if (model_)
        model_->addDetailsToReview();
}

// The range is tested before the cast, since converting a double that does not fit is undefined.
// -1, 12.5 and NaN each fail a test, and so does noneRaw itself, through the strict comparison.
void ExplorerSection::revealNode(double node) {
    // Ids reach QML as numbers: only a whole one that fits an id names a node.
    if (model_ && node >= 0 && node < double(NodeID::noneRaw) && std::trunc(node) == node)
        model_->reveal(NodeID{static_cast<std::uint32_t>(node)});
}

void ExplorerSection::loadFacts() {
    if (model_)
        model_->loadFacts();
}

// ---- Preview ----

void ExplorerSection::preview() {
    if (!model_ || !model_->details() || !model_->tree())
        return;
    const ExplorerDetails& details = *model_->details();
    const ExplorerRow& row = details.line.row;
    // Asked again here, as the call may come when the item's status no longer allows a preview.
    if (!ExplorerDetails::canPreview(row.kind, row.flags, details.cloud, details.line.status))
        return;
    const ExplorerRow::Facts values = model_->outline().facts(row.id, *model_->tree());
    // The path and the map are a snapshot: the preview keeps its item when the focus moves on, and
    // openPreviewed uses this path and not the card's.
    previewPath_ = details.path;
    preview_ = {{"pathHex", pathKey(details.path)},
                {"name", ExplorerFormat::displayName(row.kind, values.name, values.itemCount)},
                {"sizeText", ExplorerFormat::isMountedDisk(row) ? ExplorerFormat::mountedDiskText()
                                                                : SizeTexts::formatBytes(values.allocated)},
                {"symbol", kindSymbol(row.kind)},
                {"tint", ExplorerFormat::categoryColorName(details.line.category)},
                {"isFile", row.kind == ExplorerRow::Kind::file || row.kind == ExplorerRow::Kind::listedFile}};
    Q_EMIT previewChanged();
}

void ExplorerSection::closePreview() {
    // An empty path means that no preview is open, so a second close sends no signal.
    if (previewPath_.empty())
        return;
    previewPath_.clear();
    preview_.clear();
    Q_EMIT previewChanged();
}

void ExplorerSection::openPreviewed() {
    if (previewPath_.empty())
        return;
    if (openPath)
        openPath(previewPath_);
    else
        DesktopOpen::open(previewPath_,
                          [](const std::string& shown) { ReviewReveal::shared().reveal({shown}); });
}

// ---- The rest ----

void ExplorerSection::scanAgain() {
    if (model_)
        model_->scopeModel().scanAgain();
}

void ExplorerSection::resetFilters() {
    if (model_)
        model_->resetFilters();
}

void ExplorerSection::refreshVolumes() {
    if (model_)
        model_->scopeModel().sessions().refreshVolumes();
}

void ExplorerSection::followUnits(ByteUnits units) {
    const ByteUnits from = units_;
    // Stored even without a model, so that the next change converts from the units in force.
    units_ = units;
    if (!model_ || from == units)
        return;
    ExplorerFilter filter = model_->currentFilter();
    // A bound that is not set stays unset and does not become 0.
    const auto convert = [&](std::optional<std::int64_t>& bound) {
        if (bound)
            bound = ByteUnitsMath::convert(*bound, from, units);
    };
    convert(filter.minimumSize);
    convert(filter.maximumSize);
    // Applied only when a bound really changed, so a filter without bounds does not set off new
    // work in the model.
    if (filter != model_->currentFilter())
        model_->applyFilter(std::move(filter));
}

void ExplorerSection::shownChanged() {
    std::optional<ScanKey::Scan> scan;
    if (model_ && model_->shown())
        scan = model_->shown()->scan;
    // The generation grows only when another scan is shown, or when one appears or goes. A new
    // tree of the same scan leaves it as it is, and icons that depend on it stay.
    if (scan != shownScan_) {
        shownScan_ = scan;
        ++iconGeneration_;
        Q_EMIT iconGenerationChanged();
    }
}

} // namespace kelvarin
