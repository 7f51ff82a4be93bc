#pragma once

#include "Features/LargeFiles/LargeFileMetadata.h"
#include "Features/LargeFiles/LargeFilesFilter.h"
#include "Features/LargeFiles/LargeFilesPicking.h"
#include "Features/LargeFiles/LargeFilesReport.h"
#include "Features/LargeFiles/LargeFilesReview.h"
#include "Features/LargeFiles/LargeFilesRowList.h"
#include "Features/Resources/ChosenFolder.h"
#include "Features/Resources/SerialRefresh.h"
#include "Features/ScanSessions/HeardChanges.h"
#include "Features/ScanSessions/ScanSessions.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// The Large Files section's state: follows the selected scan session, builds the report of its
// scan off the main thread, reads the listed files' facts lazily in batches, keeps the filter,
// the checked paths and the selection, and sends checked files to Review. Main thread only;
// every background result is applied only while the model still shows the scan it was made for.
class LargeFilesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window")
    Q_PROPERTY(kelvarin::ScanSessions* sessions READ sessionsObject CONSTANT)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(ScreenState screenState READ screenState NOTIFY screenStateChanged)
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY screenStateChanged)
    Q_PROPERTY(kelvarin::LargeFilesRowList* rows READ rowList CONSTANT)
    Q_PROPERTY(int hiddenWithoutLastOpened READ hiddenWithoutLastOpened NOTIFY rowsChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged)
    Q_PROPERTY(qint64 pickedBytes READ pickedBytes NOTIFY pickedChanged)
    Q_PROPERTY(int lastRejected READ lastRejected NOTIFY lastRejectedChanged)
    Q_PROPERTY(bool isAdding READ isAdding NOTIFY isAddingChanged)
    Q_PROPERTY(QString selection READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(QString scopeHome READ scopeHomeText NOTIFY sessionChanged)
    // The size of the first (largest) row, at least 1: the rows' share bars measure against it.
    Q_PROPERTY(qint64 largest READ largest NOTIFY rowsChanged)
    // The age pills show the last-opened date instead of the modification date.
    Q_PROPERTY(bool byLastOpened READ byLastOpened NOTIFY filterChanged)
    // The chosen kind chips by case name ("videos", "downloads"); empty shows every kind.
    Q_PROPERTY(QStringList chips READ chipKeys WRITE setChipKeys NOTIFY filterChanged)
    // Why the folder last chosen in a folder dialog was not used; empty when it was.
    Q_PROPERTY(QString chosenFolderRefusal READ chosenFolderRefusal NOTIFY chosenFolderRefusalChanged)

public:
    enum class ScreenState { idle, scanning, failed, building, empty, ready };
    Q_ENUM(ScreenState)

    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    using Row = LargeFileRow;

    struct Dependencies {
        LargeFileMetadata::Reader reader = LargeFileMetadata::read;
        Clock now = [] { return std::chrono::system_clock::now(); };
        // The filter a launch starts from; in the program, the one of the shared units.
        std::function<LargeFilesFilter()> standard = [] { return LargeFilesFilter::atLaunch(); };
        // Where the home keeps app data and downloads; called off the main thread.
        std::function<HomePlaces(const RuleSet&)> places = [](const RuleSet& rules) {
            return HomePlaces::current(rules.home);
        };
        std::shared_ptr<const FileTypeLookup> types;
        // Shows exact paths in the desktop's file manager; the root gives the Review reveal service.
        std::function<void(const std::vector<std::string>& paths)> reveal;
        // What the change watches heard below the home; without them, the tree is taken as it is.
        HeardChanges::Watches watches;
        // The check every folder chosen in a folder dialog passes; called off the main thread.
        std::function<std::expected<std::string, ChosenFolderRefusal>(std::string)> checkFolder =
            [](std::string path) { return ChosenFolder::check(std::move(path)); };
    };

    // `review` may be null (no Review store): nothing is in Review and nothing can be sent.
    LargeFilesModel(ScanSessions& sessions, LargeFilesReview* review, QSettings& defaults,
                    Dependencies dependencies, QObject* parent = nullptr);
    ~LargeFilesModel() override;

    // The follow loop runs while the section is shown; starting it catches up with one refresh.
    bool isRunning() const { return running_; }
    ScanSessions& sessions() const { return sessions_; }
    ScanSessions* sessionsObject() const { return &sessions_; }
    void setRunning(bool running);

    const LargeFilesFilter& filter() const { return filter_; }
    // Stores a threshold below 1,000,000 as 1,000,000; reacts to every write.
    void setFilter(LargeFilesFilter filter);
    const std::optional<std::string>& refusedFolder() const { return refusedFolder_; }
    void setRefusedFolder(std::optional<std::string> folder);
    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> path);
    const std::set<std::string>& checked() const { return checked_; }
    // Any write, equal or not, clears the count of refused files.
    void setChecked(std::set<std::string> checked);
    int lastRejected() const { return lastRejected_; }
    bool isAdding() const { return isAdding_; }
    const std::shared_ptr<const LargeFilesReport>& report() const { return report_; }
    const std::unordered_map<std::string, LargeFileMetadata>& metadata() const { return metadata_; }

    std::string scopeHome() const;
    bool isCurrent() const;
    ScreenState screenState() const;
    // The scope made valid for the selected session.
    LargeFilesFilter::Scope fittedScope(const LargeFilesFilter::Scope& scope) const;
    std::string folderPickerStart() const;
    // Makes the folder the scope when the selected scan covers it; false changes nothing.
    bool chooseFolder(const std::string& folder);
    // The folder dialog's answer: checked (ChosenFolder) and resolved off the main thread, then made
    // the scope when the selected scan covers it, else noted as refused; dropped when another disk
    // is shown by then. A folder that fails the check changes nothing and sets the refusal.
    void useFolder(std::string folder);
    void exclude(const std::string& folder);
    // A folder chosen in the dialog to hide: checked off the main thread first, as above.
    Q_INVOKABLE void excludeChosenFolder(const QUrl& folder);
    QString chosenFolderRefusal() const { return chosenFolderRefusal_; }
    Q_INVOKABLE void clearChosenFolderRefusal() { setChosenFolderRefusal({}); }

    // The rows as derived for the current inputs, in report order.
    const std::vector<Row>& rows() const { return rowList_->rows(); }
    std::vector<Row> pickedRows(const std::vector<Row>& rows) const;
    int hiddenWithoutLastOpened() const { return hiddenWithoutLastOpened_; }
    int pickedCount() const;
    qint64 pickedBytes() const;
    LargeFilesRowList* rowList() const { return rowList_; }

    // Sends the checked, available rows of the shown startup scan to Review, off the main thread.
    Q_INVOKABLE void sendToReview();
    Q_INVOKABLE void setRowChecked(int row, bool checked);
    Q_INVOKABLE void selectRow(int row);
    // The row that shows the file a key names (its `pathHex`), or -1: a menu keeps the file, not the
    // row, since rows shift while it is open.
    Q_INVOKABLE int rowOfFile(const QString& key) const;
    // Shows the row's file in the file manager, by its exact bytes.
    Q_INVOKABLE void revealRow(int row);
    // Hides every file of the folder that holds the row's file.
    Q_INVOKABLE void excludeFolderOfRow(int row);
    // The name of that folder, as the menu that hides it shows it; "" for no row.
    Q_INVOKABLE QString folderNameOfRow(int row) const;

    // The follow loop's step, for tests and the view: brings the report in line with the scan.
    void refresh();
    void followSelection();
    void reset();
    void loadMetadata();
    void mergeMetadata(LargeFileMetadata::Batch batch, std::uint64_t generation);

    // For tests: whether background work or a refresh is under way.
    bool isBusy() const { return !tasks_.empty() || refreshes_.isRefreshing() || postedRefreshes_ > 0; }
    std::uint64_t generation() const { return generation_; }

    QString selectionText() const;
    int selectedRow() const;
    QString scopeHomeText() const;
    QStringList chipKeys() const;
    qint64 largest() const;
    bool byLastOpened() const { return filter_.basis == LargeFilesFilter::AgeBasis::lastOpened; }
    void setChipKeys(const QStringList& keys);

Q_SIGNALS:
    void runningChanged();
    void filterChanged();
    void refusedFolderChanged();
    void chosenFolderRefusalChanged();
    void selectionChanged();
    void selectedRowChanged();
    void checkedChanged();
    void lastRejectedChanged();
    void isAddingChanged();
    void reportChanged();
    void metadataChanged();
    void screenStateChanged();
    void rowsChanged();
    void pickedChanged();
    void sessionChanged();

private:
    struct Shown {
        const ScanSession* session = nullptr;
        int count = 0;
        int revision = 0;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    using Task = std::uint64_t;

    template <class Body> Task launch(const char* name, Body body);
    void retire(Task task);
    void stopMetadata();
    void setChosenFolderRefusal(QString text);

    void reactToFilter(const LargeFilesFilter& old);
    void requestRefresh();
    void runRefresh(bool serial);
    void finishRefresh(bool serial);
    void applyReport(LargeFilesReport report, std::uint64_t generation,
                     const std::shared_ptr<ScanSession>& session, Shown id);
    void setReport(std::shared_ptr<const LargeFilesReport> report);
    void setShown(std::optional<Shown> shown);
    void setMetadata(std::unordered_map<std::string, LargeFileMetadata> metadata);
    void setLastRejected(int count);
    void setAdding(bool adding);
    void watchSelected();
    void deriveRows();
    void finishSend(const LargeFilesPicking::Result& result, const std::vector<std::string>& sent,
                    const std::weak_ptr<ScanSession>& session, CleanupRule rule);
    std::optional<std::string> pathOfRow(int row) const;
    static Shown idOf(const ScanSession& session);

    ScanSessions& sessions_;
    LargeFilesReview* review_;
    QSettings& defaults_;
    Dependencies deps_;
    LargeFilesRowList* rowList_;

    LargeFilesFilter filter_;
    std::optional<std::string> refusedFolder_;
    std::optional<std::string> selection_;
    std::set<std::string> checked_;
    int lastRejected_ = 0;
    bool isAdding_ = false;
    std::shared_ptr<const LargeFilesReport> report_;
    std::unordered_map<std::string, LargeFileMetadata> metadata_;
    std::optional<Shown> shown_;
    std::weak_ptr<ScanSession> followed_;
    std::uint64_t generation_ = 0;
    std::optional<Task> metadataTask_;
    QString chosenFolderRefusal_;
    std::uint64_t folderChoices_ = 0; // places chosen so far: folders in the dialog, scope changes
    int hiddenWithoutLastOpened_ = 0;

    bool running_ = false;
    // What changed below the home is read again when the section opens; the report waits for it.
    bool readingHome_ = false;
    HeardChanges heard_;
    SerialRefresh refreshes_;
    int postedRefreshes_ = 0;
    QMetaObject::Connection sessionConnections_[4];

    Task nextTask_ = 0;
    std::map<Task, std::jthread> tasks_;
};

} // namespace kelvarin
