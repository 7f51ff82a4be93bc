#pragma once

#include "Features/Leftovers/LeftoverFinder.h"
#include "Features/Leftovers/LeftoverSources.h"
#include "Features/Leftovers/LeftoversReview.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Resources/SerialRefresh.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Rules/IgnoredFolders.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// The Leftovers section's state: follows the startup disk's scan while the section shows, finds
// the data Flatpak apps left behind for each new revision in the background, and keeps what the
// user does: the selected app, the filter, the apps ticked for Review, the paths moved since and
// the outcome of the last move. Main thread only.
class LeftoversModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(kelvarin::ScanSession* session READ sessionObject CONSTANT)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QStringList checked READ checkedList WRITE setCheckedList NOTIFY checkedChanged)
    Q_PROPERTY(bool isAdding READ isAdding NOTIFY addingChanged)

public:
    enum class Stage { idle, scanning, failed, waiting, empty, ready };
    Q_ENUM(Stage)
    enum class Filter { all, gone, kept, unidentified };
    Q_ENUM(Filter)

    struct Outcome {
        std::string identifier;
        std::int64_t movedBytes = 0;
        std::vector<FootprintItem> remaining;
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    struct Dependencies {
        LeftoverSources sources;
        // The IDs of the applications running now; called off the main thread.
        std::function<std::vector<std::string>()> running;
        std::function<IgnoredFolders()> ignored = [] { return IgnoredFolders{}; };
        std::function<double()> now; // seconds since 2001-01-01; absent: the system clock
    };

    LeftoversModel(ScanSession& session, LeftoversReview* review, Dependencies dependencies,
                   QObject* parent = nullptr);
    ~LeftoversModel() override;

    ScanSession& session() const { return session_; }
    ScanSession* sessionObject() const { return &session_; }
    LeftoversReview* review() const { return review_; }
    void setIgnored(std::function<IgnoredFolders()> ignored) { deps_.ignored = std::move(ignored); }

    Stage stage() const;
    const std::optional<LeftoverReport>& report() const { return report_; }
    // The report less the paths moved since: what the views show.
    LeftoverReport shownReport() const;
    const std::optional<Outcome>& outcome() const { return outcome_; }
    const std::set<std::string>& movedPaths() const { return movedPaths_; }
    int shownRevision() const { return shownRevision_; }
    int generation() const { return generation_; }

    // The follow loop: runs while the section shows.
    bool isRunning() const { return running_; }
    void setRunning(bool running);

    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> selection);
    QString selectionText() const;
    void setSelectionText(const QString& text);
    Filter filter() const { return filter_; }
    void setFilter(Filter filter);
    const std::set<std::string>& checked() const { return checked_; }
    void setChecked(std::set<std::string> checked);
    QStringList checkedList() const;
    void setCheckedList(const QStringList& list);
    Q_INVOKABLE void setAppChecked(const QString& id, bool checked);
    bool isAdding() const { return isAdding_; }

    // Finds again for `revision`; `done` runs on the main thread once the run ended, applied or not.
    void refresh(int revision, std::function<void()> done = {});
    Q_INVOKABLE void refreshNow() { refresh(session_.revision()); }
    // The Review tray moved these paths: they leave the report and the outcome tells of the move.
    void didMove(const std::set<std::string>& paths, std::function<void()> done = {});
    // The checked gone apps that still have an offered item not in Review.
    std::vector<LeftoverApp> appsToAdd() const;
    // Measures the checked apps' items off the main thread and adds them to Review.
    void addChecked(std::function<void()> done = {});
    Q_INVOKABLE void addCheckedToReview() { addChecked(); }

    // Test entry points for the screenshot harness: a report and an outcome as runs would leave them
    // for the session's revision.
    void showReport(std::optional<LeftoverReport> report) {
        setReport(std::move(report));
        shownRevision_ = session_.revision();
    }
    void showOutcome(std::optional<Outcome> outcome) { setOutcome(std::move(outcome)); }
    void showAdding(bool adding) { setAdding(adding); }

Q_SIGNALS:
    void stageChanged();
    void runningChanged();
    void selectionChanged();
    void filterChanged();
    void checkedChanged();
    void addingChanged();
    void reportChanged();
    void outcomeChanged();
    void movedPathsChanged();

private:
    void requestFollow();
    void setReport(std::optional<LeftoverReport> report);
    void setOutcome(std::optional<Outcome> outcome);
    void setMovedPaths(std::set<std::string> paths);
    void setAdding(bool adding);

    ScanSession& session_;
    LeftoversReview* review_;
    Dependencies deps_;
    bool running_ = false;
    SerialRefresh follows_;
    std::optional<std::string> selection_;
    Filter filter_ = Filter::gone;
    std::set<std::string> checked_;
    bool isAdding_ = false;
    std::optional<LeftoverReport> report_;
    std::optional<Outcome> outcome_;
    std::set<std::string> movedPaths_;
    int shownRevision_ = 0;
    int generation_ = 0;
    QMetaObject::Connection revisionConnection_;
    MainThreadTasks tasks_{*this};
};

} // namespace kelvarin
