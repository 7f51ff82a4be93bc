#pragma once

#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Settings/HistorySummary.h"
#include "Features/Settings/SettingsPane.h"
#include "Features/Settings/SettingsServices.h"
#include "Features/Settings/SettingsStore.h"
#include "Features/Settings/StoredValues.h"

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kelvarin {

// The model of the Settings window: the pane shown, the history retention and a summary of the
// cleanup history, the three history operations of the History pane, and the reset of the General
// pane. Main thread only. History work runs on the shared serial queue; its database part runs on
// a pool thread and its result is applied back on the main thread, to a model that still exists.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pane READ paneName WRITE setPaneName NOTIFY paneChanged)
    Q_PROPERTY(QString paneTitle READ paneTitle NOTIFY paneChanged)
    Q_PROPERTY(int retentionDays READ retentionDays NOTIFY retentionChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString restorableText READ restorableText NOTIFY summaryChanged)
    Q_PROPERTY(QString inTrashText READ inTrashText NOTIFY summaryChanged)
    Q_PROPERTY(QString cleanupsText READ cleanupsText NOTIFY summaryChanged)
    Q_PROPERTY(QString oldestText READ oldestText NOTIFY summaryChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY summaryChanged)
    Q_PROPERTY(QString clearMessage READ clearMessage NOTIFY summaryChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY failureChanged)
    Q_PROPERTY(kelvarin::SettingsStore* store READ storeObject CONSTANT)
    Q_PROPERTY(kelvarin::ByteUnitsStore* sizes READ sizesObject CONSTANT)
    // Where "Add Folder…" opens: the home, as the user names it.
    Q_PROPERTY(QUrl homeURL READ homeURL CONSTANT)
    // Why the last folder chosen for a list was not added; empty when it was.
    Q_PROPERTY(QString ignoredFolderRefusal READ ignoredFolderRefusal NOTIFY folderRefusalChanged)
    Q_PROPERTY(QString ignoredProjectRefusal READ ignoredProjectRefusal NOTIFY folderRefusalChanged)

public:
    // Over the standard defaults, with the shared stores and services.
    explicit SettingsModel(QObject* parent = nullptr);
    // Over other defaults: a settings store of its own over them; `sizes` must outlive the model.
    SettingsModel(QSettings& defaults, ByteUnitsStore& sizes, SettingsServices services,
                  QObject* parent = nullptr);
    ~SettingsModel() override;

    SettingsPane pane() const { return pane_; }
    // Stores the pane (observers hear only of a change) and always writes it.
    void setPane(SettingsPane pane);
    HistoryRetention retention() const { return retention_; }
    const std::optional<HistorySummary>& summary() const { return summary_; }
    const std::optional<QString>& failure() const { return failure_; }
    QSettings& defaults() const { return defaults_; }
    SettingsStore& store() const { return *store_; }
    ByteUnitsStore& sizes() const { return sizes_; }

    // Each history operation calls `done` on the main thread once its result is applied (tests
    // and callers that chain on it); the model need not exist by then.
    using Done = std::function<void()>;
    void setRetention(HistoryRetention retention, Done done = {});
    void refreshSummary(Done done = {});
    void clearHistory(Done done = {});
    void resetSettings();

    // Seconds since 2001 to compare with the history's dates; the system clock unless replaced.
    void setClock(std::function<double()> now) { now_ = std::move(now); }

    // QML side.
    QString paneName() const;
    void setPaneName(const QString& name);
    QString paneTitle() const;
    int retentionDays() const { return static_cast<int>(retention_); }
    bool hasSummary() const { return summary_.has_value(); }
    QString restorableText() const;
    QString inTrashText() const;
    QString cleanupsText() const;
    QString oldestText() const;
    // A damaged history can always be cleared: that keeps its file aside for a new one.
    bool canClear() const { return historyDamaged_ || effectiveSummary().forgettable > 0; }
    bool isHistoryDamaged() const { return historyDamaged_; }
    QString clearMessage() const;
    SettingsStore* storeObject() const { return store_; }
    ByteUnitsStore* sizesObject() const { return &sizes_; }
    QString failureText() const { return failure_.value_or(QString()); }
    bool hasFailure() const { return failure_.has_value(); }

    Q_INVOKABLE void chooseRetention(int days);
    Q_INVOKABLE void refresh() { refreshSummary(); }
    Q_INVOKABLE void clear() { clearHistory(); }
    Q_INVOKABLE void reset() { resetSettings(); }
    // The panes listed for a search text, in pane order, by case name.
    Q_INVOKABLE QStringList panesMatching(const QString& query) const;
    // The Access row's detail: with access, "Every folder can be scanned." only when the last scan
    // of the startup disk read every folder (`unreadFolders` 0), how many it could not read when
    // there were some, nothing before a scan (-1).
    Q_INVOKABLE QString accessDetail(bool granted, int unreadFolders) const;
    // The Access row's status word beside its dot: "On" only when nothing stands in the scan's way
    // (access and, after a scan, every folder read), "Limited" when the last scan of the startup
    // disk could not read some folders, "Off" without access. The dot is green only for "On".
    Q_INVOKABLE QString accessWord(bool granted, int unreadFolders) const;
    Q_INVOKABLE bool accessComplete(bool granted, int unreadFolders) const;
    // When the shown pane no longer matches, the first pane that does is shown; with none, nothing changes.
    Q_INVOKABLE void followQuery(const QString& query);
    Q_INVOKABLE QString titleOf(const QString& pane) const;
    Q_INVOKABLE QString detailOf(const QString& pane) const;
    Q_INVOKABLE QString symbolOf(const QString& pane) const;
    Q_INVOKABLE QString tintOf(const QString& pane) const;
    Q_INVOKABLE void chooseUnits(bool binary);
    Q_INVOKABLE QString launchDiskDetail() const;
    Q_INVOKABLE void chooseLaunchDisk(bool lastUsed);
    // 30, 60, 90, 180, 365, and the stored length after them when it is none of those.
    Q_INVOKABLE QVariantList inactivityChoices() const;
    Q_INVOKABLE void chooseInactiveDays(int days);
    // Folder lists: {title, detail} per stored path, in stored order; removal by row, so the
    // stored bytes are what gets removed; added folders reach the store as the file system's bytes,
    // once each has passed the chosen-folder check off the main thread. A folder that fails it is
    // left out and its list's refusal says why.
    Q_INVOKABLE QVariantList ignoredFolderRows() const;
    Q_INVOKABLE QVariantList ignoredProjectRows() const;
    Q_INVOKABLE void removeIgnoredFolderAt(int row);
    Q_INVOKABLE void removeIgnoredProjectAt(int row);
    Q_INVOKABLE void addIgnoredFolders(const QList<QUrl>& folders);
    Q_INVOKABLE void addIgnoredProjects(const QList<QUrl>& folders);
    QUrl homeURL() const;
    QString ignoredFolderRefusal() const { return ignoredFolderRefusal_; }
    QString ignoredProjectRefusal() const { return ignoredProjectRefusal_; }
    // For tests: whether chosen folders are still being checked.
    bool isCheckingFolders() const { return !folderChecks_.empty(); }
    // "Checked yesterday": the last update check relative to now; empty without one.
    Q_INVOKABLE QString checkedText(const QDateTime& lastCheck) const;
    Q_INVOKABLE QString versionText() const;

signals:
    void paneChanged();
    void retentionChanged();
    void summaryChanged();
    void failureChanged();
    void folderRefusalChanged();

private:
    using Operation = std::function<HistoryResult<void>(HistoryStore&)>;
    // What runs before the store is opened: the start afresh of a damaged history.
    using Preparation = std::function<std::expected<void, std::string>()>;
    void runHistoryJob(Operation operation, Done done, Preparation prepare = {});
    void apply(const std::expected<HistorySummary, std::string>& result, bool damaged);
    HistorySummary effectiveSummary() const { return summary_.value_or(HistorySummary{}); }
    static SettingsPane storedPane(const QSettings& defaults);
    // Checks the chosen folders off the main thread, then hands the ones that passed to `add` and
    // sets `refusal` to the first refusal's text (empty when every folder passed).
    void addChosen(const QList<QUrl>& folders, bool resolve,
                   std::function<void(const std::vector<std::string>&)> add, QString SettingsModel::*refusal);

    QSettings& defaults_;
    ByteUnitsStore& sizes_;
    SettingsServices services_;
    std::unique_ptr<SettingsStore> ownStore_;
    SettingsStore* store_ = nullptr;
    SettingsPane pane_ = SettingsPane::history;
    HistoryRetention retention_ = HistoryRetention::quarter;
    std::optional<HistorySummary> summary_;
    std::optional<QString> failure_;
    bool historyDamaged_ = false; // as the last history job found it
    std::function<double()> now_;
    QString ignoredFolderRefusal_;
    QString ignoredProjectRefusal_;
    // Last: its threads stop before the rest goes.
    MainThreadTasks folderChecks_{*this};
};

} // namespace kelvarin
