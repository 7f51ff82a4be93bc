#include "Features/Settings/SettingsModel.h"

#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/ChosenFolder.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/Texts.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/FolderRows.h"
#include "Features/Settings/SettingsDates.h"
#include "Features/Settings/SettingsStore.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QVariantMap>

#include <chrono>

namespace kelvarin {

namespace {

constexpr double secondsPerDay = 86'400.0;

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - SettingsDates::referenceOffset;
}

QByteArray icuLocale() {
    return QLocale().name().toUtf8();
}

QString fromBytes(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QVariantList rowValues(const std::vector<std::string>& paths) {
    QVariantList rows;
    // A folder in the home reads "~/…" whichever spelling of the home it was stored in.
    std::vector<std::string> shown;
    for (const std::string& path : paths)
        shown.push_back(FileSystemEnvironment::inResolvedHome(path));
    for (const FolderRow& row : FolderRows::rows(shown, FileSystemEnvironment::homeFolder()))
        rows.append(QVariantMap{{QStringLiteral("title"), fromBytes(row.title)},
                                {QStringLiteral("detail"), fromBytes(row.detail)}});
    return rows;
}

// Local files of the chosen URLs as the exact bytes the file system knows them by, read from the
// URLs' escapes: a name that is not UTF-8 must not turn into another folder's.
} // namespace

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent), defaults_(UserDefaults::standard()), sizes_(ByteUnitsStore::shared()),
      services_(SettingsServices::shared()), store_(&SettingsStore::shared()), pane_(storedPane(defaults_)),
      retention_(HistoryRetentions::read(defaults_)), now_(systemNow) {}

SettingsModel::SettingsModel(QSettings& defaults, ByteUnitsStore& sizes, SettingsServices services,
                             QObject* parent)
    : QObject(parent), defaults_(defaults), sizes_(sizes), services_(std::move(services)),
      ownStore_(std::make_unique<SettingsStore>(defaults)), store_(ownStore_.get()),
      pane_(storedPane(defaults_)), retention_(HistoryRetentions::read(defaults_)), now_(systemNow) {}

SettingsModel::~SettingsModel() = default;

SettingsPane SettingsModel::storedPane(const QSettings& defaults) {
    const auto stored = UserDefaults::string(defaults, SettingsKeys::selectedPane);
    if (!stored)
        return SettingsPane::history;
    return parseSettingsPane(stored->toStdString()).value_or(SettingsPane::history);
}

void SettingsModel::setPane(SettingsPane pane) {
    const bool changed = pane != pane_;
    pane_ = pane;
    if (changed)
        emit paneChanged();
    defaults_.setValue(SettingsKeys::selectedPane, QString::fromUtf8(name(pane_)));
}

QString SettingsModel::paneName() const {
    return QString::fromUtf8(name(pane_));
}

void SettingsModel::setPaneName(const QString& text) {
    if (auto pane = parseSettingsPane(text.toStdString()))
        setPane(*pane);
}

QString SettingsModel::paneTitle() const {
    return titleOf(paneName());
}

void SettingsModel::setRetention(HistoryRetention retention, Done done) {
    if (retention != retention_) {
        retention_ = retention;
        emit retentionChanged();
    }
    defaults_.setValue(SettingsKeys::retentionDays, static_cast<qint64>(retention));
    if (retention == HistoryRetention::forever) {
        runHistoryJob({}, std::move(done));
        return;
    }
    const double cutoff = now_() - static_cast<double>(retention) * secondsPerDay;
    runHistoryJob(
        [cutoff](HistoryStore& store) -> HistoryResult<void> {
            auto pruned = store.pruneSessions(cutoff);
            if (!pruned)
                return std::unexpected(pruned.error());
            return {};
        },
        std::move(done));
}

void SettingsModel::refreshSummary(Done done) {
    runHistoryJob({}, std::move(done));
}

void SettingsModel::clearHistory(Done done) {
    // A damaged history is not pruned but kept aside whole, and a new one takes its place.
    if (historyDamaged_ && services_.startHistoryAfresh) {
        runHistoryJob({}, std::move(done), services_.startHistoryAfresh);
        return;
    }
    runHistoryJob(
        [](HistoryStore& store) -> HistoryResult<void> {
            auto pruned = store.pruneSessions(std::nullopt);
            if (!pruned)
                return std::unexpected(pruned.error());
            return {};
        },
        std::move(done));
}

void SettingsModel::runHistoryJob(Operation operation, Done done, Preparation prepare) {
    QPointer<SettingsModel> self(this);
    auto open = services_.openHistory;
    auto damaged = services_.historyIsDamaged;
    services_.enqueue([self, open, damaged, operation = std::move(operation), done = std::move(done),
                       prepare = std::move(prepare)](SettingsServices::Finished finished) {
        // The database work leaves the main thread; only its result comes back.
        QThreadPool::globalInstance()->start([self, open, damaged, operation, done, prepare, finished] {
            beginThread("Settings.history");
            std::expected<HistorySummary, std::string> result =
                [&]() -> std::expected<HistorySummary, std::string> {
                if (prepare)
                    if (auto prepared = prepare(); !prepared)
                        return std::unexpected(prepared.error());
                auto store = open();
                if (!store)
                    return std::unexpected(store.error());
                if (operation)
                    if (auto ran = operation(**store); !ran)
                        return std::unexpected(historyReadFailure(ran.error()));
                auto summary = HistorySummary::summarize(**store);
                if (!summary)
                    return std::unexpected(historyReadFailure(summary.error()));
                return *summary;
            }();
            const bool isDamaged = !result && damaged && damaged();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, result = std::move(result), isDamaged, done, finished] {
                    if (self)
                        self->apply(result, isDamaged);
                    if (done)
                        done();
                    finished();
                },
                Qt::QueuedConnection);
        });
    });
}

void SettingsModel::apply(const std::expected<HistorySummary, std::string>& result, bool damaged) {
    if (damaged != historyDamaged_) {
        historyDamaged_ = damaged;
        emit summaryChanged();
    }
    if (!result) {
        const QString text = QString::fromStdString(result.error());
        if (failure_ != text) {
            failure_ = text;
            emit failureChanged();
        }
        return;
    }
    if (summary_ != *result) {
        summary_ = *result;
        emit summaryChanged();
    }
    if (failure_) {
        failure_.reset();
        emit failureChanged();
    }
}

void SettingsModel::resetSettings() {
    for (const QString& key : {SettingsKeys::retentionDays, SettingsKeys::selectedPane,
                               SettingsKeys::sizeUnits, SettingsKeys::launchDisk})
        defaults_.remove(key);
    const HistoryRetention retention = HistoryRetentions::read(defaults_);
    if (retention != retention_) {
        retention_ = retention;
        emit retentionChanged();
    }
    setPane(storedPane(defaults_));
    sizes_.setValue(ByteUnitsStore::read(defaults_));
    store_->reload();
    if (services_.resetCrashReports)
        services_.resetCrashReports();
}

void SettingsModel::chooseRetention(int days) {
    if (auto retention = HistoryRetentions::fromDays(days))
        setRetention(*retention);
}

QString SettingsModel::restorableText() const {
    return sizes_.format(effectiveSummary().restorableBytes);
}

QString SettingsModel::inTrashText() const {
    return Texts::counted("%lld cleanups still in the Trash", effectiveSummary().inTrash);
}

QString SettingsModel::cleanupsText() const {
    return QString::number(effectiveSummary().cleanups);
}

QString SettingsModel::oldestText() const {
    const auto oldest = effectiveSummary().oldest;
    if (!oldest)
        return Texts::text("None yet");
    return QString::fromStdString(
        SettingsDates::abbreviatedDate(*oldest + SettingsDates::referenceOffset, icuLocale().constData()));
}

QString SettingsModel::clearMessage() const {
    if (historyDamaged_)
        return Texts::text("The history file is damaged. It is kept aside, beside a new, empty history that "
                           "takes its place. No other file is touched.");
    const HistorySummary summary = effectiveSummary();
    QString text =
        Texts::text("Cleanups forgotten: %lld. Still in the Trash and kept: %lld. No file is touched.");
    const QString placeholder = QStringLiteral("%lld");
    for (const qint64 count : {summary.forgettable, summary.keptInTrash}) {
        const qsizetype at = text.indexOf(placeholder);
        if (at < 0)
            break;
        text.replace(at, placeholder.size(), QString::number(count));
    }
    return text;
}

QString SettingsModel::accessDetail(bool granted, int unreadFolders) const {
    if (!granted)
        return Texts::text("Lets the scan read Mail, Messages and other protected folders.");
    if (unreadFolders > 0)
        return Texts::counted("%lld folders could not be read", unreadFolders);
    if (unreadFolders == 0)
        return Texts::text("Every folder can be scanned.");
    return {};
}

bool SettingsModel::accessComplete(bool granted, int unreadFolders) const {
    return granted && unreadFolders <= 0;
}

QString SettingsModel::accessWord(bool granted, int unreadFolders) const {
    if (!granted)
        return Texts::text("Off");
    return Texts::text(unreadFolders > 0 ? "Limited" : "On");
}

QStringList SettingsModel::panesMatching(const QString& query) const {
    QStringList names;
    const QByteArray text = query.toUtf8();
    const QByteArray locale = icuLocale();
    for (const auto& [pane, paneName] : settingsPaneNames) {
        const QByteArray title = Texts::text(info(pane).title.data()).toUtf8();
        if (SettingsPanes::matches(pane, title.toStdString(), text.toStdString(), locale.constData()))
            names.append(QString::fromUtf8(paneName));
    }
    return names;
}

void SettingsModel::followQuery(const QString& query) {
    const QStringList listed = panesMatching(query);
    if (listed.isEmpty() || listed.contains(paneName()))
        return;
    setPaneName(listed.front());
}

QString SettingsModel::titleOf(const QString& pane) const {
    const auto parsed = parseSettingsPane(pane.toStdString());
    return parsed ? Texts::text(info(*parsed).title.data()) : QString();
}

QString SettingsModel::detailOf(const QString& pane) const {
    const auto parsed = parseSettingsPane(pane.toStdString());
    return parsed ? Texts::text(info(*parsed).detail.data()) : QString();
}

QString SettingsModel::symbolOf(const QString& pane) const {
    const auto parsed = parseSettingsPane(pane.toStdString());
    return parsed ? QString::fromUtf8(info(*parsed).symbol) : QString();
}

QString SettingsModel::tintOf(const QString& pane) const {
    const auto parsed = parseSettingsPane(pane.toStdString());
    return parsed ? QString::fromUtf8(info(*parsed).tint) : QString();
}

void SettingsModel::chooseUnits(bool binary) {
    const ByteUnits units = binary ? ByteUnits::binary : ByteUnits::decimal;
    ByteUnitsStore::write(defaults_, units);
    sizes_.setValue(units);
}

} // namespace kelvarin

namespace kelvarin {

QString SettingsModel::launchDiskDetail() const {
    if (store_->launchDisk() == LaunchDisk::startup)
        return Texts::text("The disk your Mac starts from.");
    const auto remembered = RememberedDisk::read(defaults_);
    if (!remembered)
        return Texts::text("The startup disk until you choose another.");
    return Texts::filled("Last used: %@, when it is connected.", QString::fromStdString(remembered->name));
}

void SettingsModel::chooseLaunchDisk(bool lastUsed) {
    store_->setLaunchDisk(lastUsed ? LaunchDisk::lastUsed : LaunchDisk::startup);
}

QVariantList SettingsModel::inactivityChoices() const {
    QVariantList choices;
    const std::int64_t current = store_->developerPolicy().days;
    bool listed = false;
    for (const int days : {30, 60, 90, 180, 365}) {
        choices.append(days);
        listed = listed || days == current;
    }
    if (!listed)
        choices.append(static_cast<int>(current));
    return choices;
}

void SettingsModel::chooseInactiveDays(int days) {
    store_->setInactiveDays(days);
}

QUrl SettingsModel::homeURL() const {
    const std::string home = FileSystemEnvironment::namedHomeFolder();
    return home.empty() ? QUrl() : fileURLOfPath(home);
}

QVariantList SettingsModel::ignoredFolderRows() const {
    return rowValues(store_->ignoredFolders().paths);
}

QVariantList SettingsModel::ignoredProjectRows() const {
    return rowValues(store_->developerPolicy().ignored);
}

void SettingsModel::removeIgnoredFolderAt(int row) {
    const auto& paths = store_->ignoredFolders().paths;
    if (row >= 0 && static_cast<std::size_t>(row) < paths.size())
        store_->removeIgnoredFolder(std::string(paths[row]));
}

void SettingsModel::removeIgnoredProjectAt(int row) {
    const auto& paths = store_->developerPolicy().ignored;
    if (row >= 0 && static_cast<std::size_t>(row) < paths.size())
        store_->removeIgnoredProject(std::string(paths[row]));
}

void SettingsModel::addChosen(const QList<QUrl>& folders, bool resolve,
                              std::function<void(const std::vector<std::string>&)> add,
                              QString SettingsModel::*refusal) {
    struct Checked {
        std::vector<std::string> paths;
        QString refusal;
    };
    folderChecks_.launch(
        "Settings.folders",
        [folders, resolve](std::stop_token) {
            Checked checked;
            for (const QUrl& url : folders) {
                auto path = ChosenFolder::check(url);
                if (!path) {
                    if (checked.refusal.isEmpty())
                        checked.refusal = path.error().text();
                    continue;
                }
                // Projects are kept in canonical form; resolving reads the disk as well.
                if (resolve)
                    if (auto real = FileSystemEnvironment::realPath(*path))
                        *path = std::move(*real);
                checked.paths.push_back(std::move(*path));
            }
            return checked;
        },
        [this, add = std::move(add), refusal](MainThreadTasks::Task, Checked checked) {
            if (!checked.paths.empty())
                add(checked.paths);
            if (this->*refusal != checked.refusal) {
                this->*refusal = checked.refusal;
                emit folderRefusalChanged();
            }
        });
}

void SettingsModel::addIgnoredFolders(const QList<QUrl>& folders) {
    addChosen(
        folders, false, [this](const auto& paths) { store_->addIgnoredFolders(paths); },
        &SettingsModel::ignoredFolderRefusal_);
}

void SettingsModel::addIgnoredProjects(const QList<QUrl>& folders) {
    addChosen(
        folders, true,
        [this](const auto& paths) {
            // Resolved already, off the main thread.
            store_->addIgnoredProjects(paths, [](std::string_view path) { return std::string(path); });
        },
        &SettingsModel::ignoredProjectRefusal_);
}

QString SettingsModel::checkedText(const QDateTime& lastCheck) const {
    if (!lastCheck.isValid())
        return {};
    const double then = static_cast<double>(lastCheck.toMSecsSinceEpoch()) / 1000.0;
    const double now = now_() + SettingsDates::referenceOffset;
    return Texts::filled("Checked %@",
                         QString::fromStdString(RelativeDates::text(then, now, icuLocale().constData())));
}

QString SettingsModel::versionText() const {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0");
    return Texts::filled("Version %@", version);
}

} // namespace kelvarin
