#pragma once

#include "Features/Overview/OverviewLink.h"
#include "Features/Shell/Sections.h"
#include "Features/Trips/TripModels.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace kelvarin {

// The window's navigation: the shown section, the Cleanup page, the trip started from an Overview
// link and the Cleanup group to reveal on arrival. The section and the page survive a relaunch
// through the defaults; nothing is written until the user changes one. Main thread only.
class SectionNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view")
    Q_PROPERTY(QString selection READ selectionText WRITE selectText NOTIFY selectionChanged)
    Q_PROPERTY(QStringList sections READ sectionTexts CONSTANT)
    Q_PROPERTY(QString cleanupPage READ cleanupPageText WRITE setCleanupPageText NOTIFY cleanupPageChanged)
    Q_PROPERTY(QString cleanupArrival READ cleanupArrivalText WRITE setCleanupArrivalText NOTIFY
                   cleanupArrivalChanged)
    Q_PROPERTY(bool hasTrip READ hasTrip NOTIFY tripChanged)
    Q_PROPERTY(QString tripOrigin READ tripOrigin NOTIFY tripChanged)
    Q_PROPERTY(QString tripSection READ tripSection NOTIFY tripChanged)
    Q_PROPERTY(bool showsBackChip READ showsBackChip NOTIFY backChipChanged)
    // The shown section's row of the section table.
    Q_PROPERTY(QString screen READ screen NOTIFY sectionRowChanged)
    Q_PROPERTY(QString disk READ disk NOTIFY sectionRowChanged)
    Q_PROPERTY(bool showsSelectedSession READ showsSelectedSession NOTIFY sectionRowChanged)
    Q_PROPERTY(bool scans READ scans NOTIFY sectionRowChanged)
    Q_PROPERTY(bool drawsUnderToolbar READ drawsUnderToolbar NOTIFY sectionRowChanged)

public:
    // A visit started from an Overview link; `baseline` is the destination's fingerprint once settled.
    struct Trip {
        std::string origin;
        SidebarSection section = SidebarSection::overview;
        std::optional<std::string> baseline;
        friend bool operator==(const Trip&, const Trip&) = default;
    };

    inline static const QString selectedSectionKey = QStringLiteral("selectedSection");
    inline static const QString cleanupPageKey = QStringLiteral("cleanupPage");

    // Restores the section and page from `defaults` (which must outlive the navigator) and writes
    // nothing. A destination model not built yet is null.
    SectionNavigator(ExplorerTripModel* explorer, ApplicationsTripModel* applications,
                     DeveloperTripModel* developer, QSettings& defaults, QObject* parent = nullptr);

    SidebarSection selection() const { return selection_; }
    // Stores the section when it differs and ends a trip to another section.
    void setSelection(SidebarSection section);
    const std::optional<Trip>& trip() const { return trip_; }
    void setTrip(std::optional<Trip> trip);
    CleanupPage cleanupPage() const { return cleanupPage_; }
    void setCleanupPage(CleanupPage page);
    const std::optional<std::string>& cleanupArrival() const { return cleanupArrival_; }
    void setCleanupArrival(std::optional<std::string> group);

    // Prepares the destination model, selects its section and starts a trip.
    void follow(const OverviewLink& link);
    // Records the baseline once the destination settled; ends the trip once it moved on.
    void checkTrip();
    // What a section shows now, as a text; none for sections without one and while unsettled.
    std::optional<std::string> tripBaseline(SidebarSection section) const;
    std::optional<std::string> tripFingerprint() const;
    // Called on every change of what the fingerprint reads; tells `tripFingerprintChanged` only
    // when the value differs from the last one.
    void refreshFingerprint();

    QString selectionText() const;
    void selectText(const QString& section);
    QStringList sectionTexts() const;
    QString cleanupPageText() const;
    void setCleanupPageText(const QString& page);
    QString cleanupArrivalText() const;
    void setCleanupArrivalText(const QString& group);
    bool hasTrip() const { return trip_.has_value(); }
    QString tripOrigin() const;
    QString tripSection() const;
    bool showsBackChip() const { return trip_ && trip_->section == selection_; }
    const SectionRow& row() const { return sectionRow(selection_, cleanupPage_); }
    // The screen's resource; empty while the section has none.
    QString screen() const;
    // "selected", "startup" or "" for no disk island.
    QString disk() const;
    bool showsSelectedSession() const { return row().showsSelectedSession; }
    bool scans() const { return row().scans; }
    bool drawsUnderToolbar() const { return row().drawsUnderToolbar; }

    Q_INVOKABLE QString title(const QString& section) const;
    // The back chip: back to the Overview, which ends the trip.
    Q_INVOKABLE void back();
    Q_INVOKABLE void openRecovery();
    // The Trash page first, so the Cleanup section opens on it.
    Q_INVOKABLE void openTrash();
    // The Overview's links that name no path (a path reaches `follow` as its bytes). An empty
    // optional text stands for none.
    Q_INVOKABLE void followDeveloper(const QString& tool, const QString& filter, const QString& origin);
    Q_INVOKABLE void followCleanup(const QString& group, const QString& origin);

Q_SIGNALS:
    void selectionChanged();
    void cleanupPageChanged();
    void cleanupArrivalChanged();
    void tripChanged();
    void backChipChanged();
    void tripFingerprintChanged();
    void sectionRowChanged();

private:
    void prepare(const OverviewDestination& destination);
    void updateBackChip();

    ExplorerTripModel* explorer_;
    ApplicationsTripModel* applications_;
    DeveloperTripModel* developer_;
    QSettings& defaults_;
    SidebarSection selection_ = SidebarSection::overview;
    std::optional<Trip> trip_;
    CleanupPage cleanupPage_ = CleanupPage::system;
    std::optional<std::string> cleanupArrival_;
    std::optional<std::string> lastFingerprint_;
    bool showsBackChip_ = false;
};

} // namespace kelvarin
