#pragma once

#include "Features/Applications/AppVisuals.h"
#include "Features/Applications/ApplicationsReview.h"
#include "Features/Applications/ApplicationsRows.h"
#include "Features/Applications/ProgramPlaces.h"
#include "Features/Applications/UninstallPlan.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Resources/RowListModel.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/Trips/TripModels.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

enum class ApplicationRowRole {
    key,
    name,
    caption,
    sizeText,
    dimmed,
    hasFootprint,
    filled,
    bundleShare,
    isRunning,
    inTrash,
    isSelected,
    iconSource
};
template <>
inline constexpr auto enumNames<ApplicationRowRole> = nameTable<ApplicationRowRole>({
    {ApplicationRowRole::key, "key"},
    {ApplicationRowRole::name, "name"},
    {ApplicationRowRole::caption, "caption"},
    {ApplicationRowRole::sizeText, "sizeText"},
    {ApplicationRowRole::dimmed, "dimmed"},
    {ApplicationRowRole::hasFootprint, "hasFootprint"},
    {ApplicationRowRole::filled, "filled"},
    {ApplicationRowRole::bundleShare, "bundleShare"},
    {ApplicationRowRole::isRunning, "isRunning"},
    {ApplicationRowRole::inTrash, "inTrash"},
    {ApplicationRowRole::isSelected, "isSelected"},
    {ApplicationRowRole::iconSource, "iconSource"},
});

// The Applications section's state: the installed applications (discovered once), their
// footprints in the startup disk's latest scan (measured again for each revision, late results
// dropped), the running set, the list as filtered, sorted and searched, the selection, and the
// uninstalls being prepared. Main thread only; discovery, footprints, plans and dropped files are
// read on threads of their own.
class ApplicationsModel final : public QObject, public ApplicationsTripModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window")
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(kelvarin::ScanSession* session READ sessionObject CONSTANT)
    Q_PROPERTY(int filter READ filterIndex WRITE setFilterIndex NOTIFY filterChanged)
    Q_PROPERTY(int sort READ sortIndex WRITE setSortIndex NOTIFY sortChanged)
    Q_PROPERTY(QString search READ searchText WRITE setSearchText NOTIFY searchChanged)
    Q_PROPERTY(bool isLoadingApps READ isLoadingApps NOTIFY appsChanged)
    Q_PROPERTY(int appCount READ appCount NOTIFY appsChanged)
    Q_PROPERTY(bool hasCurrentFootprints READ hasCurrentFootprints NOTIFY rowsChanged)
    Q_PROPERTY(kelvarin::RowListModel* rows READ rowList CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(qint64 rowsTotal READ rowsTotal NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList counts READ counts NOTIFY rowsChanged)
    Q_PROPERTY(QVariantMap card READ card NOTIFY rowsChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectionChanged)
    // The session's scan met folders it may not read: the card offers the read-permission link.
    Q_PROPERTY(bool deniedFolders READ deniedFolders NOTIFY rowsChanged)
    // The header's summary: {state: "scanning"/"notMeasured"/"measured", number, unit, line}.
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool scanning READ isScanning NOTIFY summaryChanged)
    // Why the selected app's last Uninstall added nothing to Review; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(double scanProgress READ scanProgress NOTIFY summaryChanged)

public:
    struct Dependencies {
        std::function<std::vector<InstalledApp>()> discover;
        // What the installing tool says an app takes when its path cannot tell (a Flatpak app's
        // deploy folder shares its files); none without an answer. Asked after the rows show, a
        // few apps at once, each size filled in as it comes.
        std::function<std::optional<std::int64_t>(const InstalledApp&)> bundleSize;
        std::function<std::optional<InstalledApp>(const std::string&)> readDropped;
        // The running processes' markers (runningAppMarkers), the AppImages of the apps listed.
        std::function<std::set<std::string>(const std::vector<InstalledApp>&)> runningMarkers;
        // The IDs of package apps whose package owns a running program among the markers.
        std::function<std::set<std::string>(const std::set<std::string>&, const std::vector<InstalledApp>&)>
            packageMarkers;
        // The refs Flatpak lists in the user installation; none without an answer.
        std::function<std::optional<std::set<std::string>>()> listedFlatpakRefs;
        AppRemoval removal;
        // Where the package and hand-installed apps' programs live, by app path; asked with the
        // discovery, off the main thread.
        std::function<std::map<std::string, ProgramPlace>(const std::vector<InstalledApp>&)> programPlaces;
        // Shows exact paths in the desktop's file manager.
        std::function<void(const std::vector<std::string>&)> reveal;
    };
    // The system's catalog (Flatpak, dpkg, AppImages, desktop entries), its processes and the
    // file manager.
    static Dependencies productionDependencies();

    // `review` may be null: then nothing is uninstalled, moved or in Review.
    ApplicationsModel(ScanSession& session, ApplicationsReview* review, Dependencies dependencies,
                      QObject* parent = nullptr);
    ~ApplicationsModel() override;

    bool isRunning() const { return running_; }
    // Showing the section: reads the running set, discovers the apps once and follows the session.
    void setRunning(bool running);
    ScanSession* sessionObject() const { return &session_; }

    // ApplicationsTripModel
    std::optional<std::string> selection() const override { return selection_; }
    void setSelection(std::optional<std::string> path) override;
    ApplicationsFilter filter() const override { return query_.filter; }
    std::string search() const override { return query_.search.toStdString(); }

    void setFilter(ApplicationsFilter filter);
    void setSort(ApplicationsSort sort);
    ApplicationsSort sort() const { return query_.sort; }
    void setSearch(const QString& search);

    const std::vector<InstalledApp>& apps() const { return apps_; }
    const std::unordered_map<std::string, AppFootprint>& footprints() const { return footprints_; }
    const std::set<std::string>& runningIDs() const { return runningIDs_; }
    const std::set<std::string>& uninstalling() const { return uninstalling_; }
    const std::map<std::string, UninstallPlan>& plans() const { return plans_; }
    // The folders of planned Flatpak apps that Flatpak no longer lists.
    const std::set<std::string>& goneTools() const { return goneTools_; }
    int shownRevision() const { return shownRevision_; }
    bool isLoadingApps() const { return isLoadingApps_; }
    bool hasCurrentFootprints() const;
    // The rows for the current state, computed on each call.
    std::vector<ApplicationRow> rows() const;
    int count(ApplicationsFilter filter) const;
    bool isInReview(const ApplicationRow& row) const;
    std::optional<UninstallOutcome> outcome(const ApplicationRow& row) const;
    // The last answer of the removal test for a path, asked off the main thread with the footprints.
    bool mayMove(const std::string& path) const { return movable_.contains(path); }

    // Reads the running programs off the main thread; an unchanged set notifies nothing.
    void refreshRunning();
    void loadApps();
    void loadFootprints(int revision);
    void uninstall(const std::string& path);
    // A dropped file's exact path: an AppImage is listed (selected when it already is); a ".app"
    // folder is refused with a message, anything else ignored. Returns the message, if any.
    std::optional<QString> addDropped(const std::string& path);
    // For tests: whether background work is under way.
    bool isBusy() const { return !tasks_.empty(); }

    int filterIndex() const { return int(query_.filter); }
    void setFilterIndex(int index);
    int sortIndex() const { return int(query_.sort); }
    void setSortIndex(int index);
    QString searchText() const { return query_.search; }
    void setSearchText(const QString& search) { setSearch(search); }
    int appCount() const { return int(apps_.size()); }
    RowListModel* rowList() const { return rowList_; }
    int rowCount() const { return rowList_->count(); }
    qint64 rowsTotal() const { return rowsTotal_; }
    QVariantList counts() const;
    QVariantMap card() const;
    QString selectedKey() const;
    bool deniedFolders() const { return session_.permissionDeniedCount() > 0; }
    QVariantMap summary() const;
    bool isScanning() const;
    // The counted share of the volume's used space, capped at 0.98; 0 while the volume is unknown.
    double scanProgress() const;

    Q_INVOKABLE void select(const QString& key);
    Q_INVOKABLE void uninstallSelected();
    Q_INVOKABLE void revealSelected();
    Q_INVOKABLE void reveal(const QString& key);
    Q_INVOKABLE void scanNow();
    Q_INVOKABLE void dismissMessage();
    QString message() const;
    // Whether the app's own file went to the Trash or its tool removed it.
    bool isGone(const std::string& path) const { return review_ && movedOrGone_.contains(path); }
    Q_INVOKABLE void refreshRunningNow() { refreshRunning(); }
    // Whether a drag carries something the section takes: an AppImage or a ".app" folder. Decided
    // from the paths alone where it can; files are read for their mark off the main thread, and
    // until that answer arrives (`dropCheckChanged`) the drag is refused.
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl>& urls);
    // Adds the dropped files in order; the message of a refused ".app", else "".
    Q_INVOKABLE QString drop(const QList<QUrl>& urls);
    Q_INVOKABLE QVariantList barWidths(const QVariantList& bytes, double width) const;

    // The exact bytes of a dropped URL's path (Qt's local-file form loses bytes that are not UTF-8).
    static std::string droppedPath(const QUrl& url);

Q_SIGNALS:
    void runningChanged();
    void filterChanged();
    void sortChanged();
    void searchChanged();
    void selectionChanged();
    void appsChanged();
    void rowsChanged();
    void summaryChanged();
    // Any change a trip from a link watches.
    void tripStateChanged();
    // The files of the drag under way were read for the AppImage mark.
    void dropCheckChanged();
    void messageChanged();

private:
    void publish();
    void setMessage(std::string path, QString message);
    // Why adding an app's plan to Review put nothing in it, from the plan's reasons and the add's.
    QString nothingAdded(const InstalledApp& app, const std::vector<FootprintItem>& items,
                         const UninstallPlan& plan, const ApplicationsReview::Added& added) const;
    QVariantMap cardOf(const ApplicationRow& row) const;
    const std::set<std::string>* moved() const;
    void reviewChanged();
    // Review's moved paths plus those this model saw moved and the scan has not shown back since.
    void rebuildMoved();
    // Asks Flatpak again whether the planned apps' refs are still listed.
    void recheckTools();
    // Asks the sizes the apps' paths cannot tell, a few at once.
    void askSizes();
    void askNextSize();
    // Gives the app's footprint the bundle size its tool answered; whether it had a footprint.
    bool fillBundleSize(const InstalledApp& app);

    ScanSession& session_;
    ApplicationsReview* review_;
    Dependencies deps_;
    MainThreadTasks tasks_{*this};
    RowListModel* rowList_;

    bool running_ = false;
    ApplicationsQuery query_;
    std::optional<std::string> selection_;
    std::vector<InstalledApp> apps_;
    bool isLoadingApps_ = false;
    std::unordered_map<std::string, AppFootprint> footprints_;
    std::set<std::string> movable_;
    std::set<std::string> runningIDs_;
    std::set<std::string> uninstalling_;
    std::map<std::string, UninstallPlan> plans_;
    std::set<std::string> goneTools_;
    std::map<std::string, ProgramPlace> places_;
    QString message_;
    std::string messageFor_;
    std::set<std::string> movedOrGone_;
    // Apps whose footprint partly went to the Trash. Review forgets a moved path as soon as the
    // scan's tree no longer holds it, but the app stays listed by its catalog: it is kept here,
    // with its footprint as it stood before the move, until a later revision finds the path on
    // disk again (put back), so it stays out of the list and its card keeps its outcome.
    struct Trashed {
        AppFootprint footprint;
        std::map<std::string, int> paths; // path -> the session revision it was seen moved in
    };
    std::map<std::string, Trashed> trashed_;
    std::set<std::string> trashedOrMoved_;
    bool readingRunning_ = false;
    // Flatpak is being asked about the planned apps, and whether to ask again once it answers.
    bool checkingTools_ = false;
    bool toolsAgain_ = false;
    // The apps whose size is still to be asked, and how many are being asked now.
    std::deque<InstalledApp> unsized_;
    int sizesAsked_ = 0;
    // The drag under way: its paths and, once read off the main thread, whether one is an AppImage.
    std::vector<std::string> dragPaths_;
    std::optional<bool> dragHoldsAppImage_;
    int shownRevision_ = -1;
    std::uint64_t generation_ = 0;
    qint64 rowsTotal_ = 0;
    int summaryCount_ = 0;
};

} // namespace kelvarin
