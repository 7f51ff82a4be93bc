#pragma once

#include "Features/HUD/InterfaceClock.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/Resources/RowListModel.h"
#include "Features/ToolCards/DeveloperLook.h"
#include "Features/ToolCards/DeveloperReport.h"
#include "Features/ToolCards/DeveloperReviewState.h"
#include "Features/ToolCards/DeveloperToolPresence.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// The roles of the tool list's rows.
enum class DeveloperToolRole {
    ecosystem,
    name,
    symbol,
    iconSource,
    tint,
    sizeText,
    isLocked,
    bytes,
    largest,
    selected
};
template <>
inline constexpr auto enumNames<DeveloperToolRole> = nameTable<DeveloperToolRole>({
    {DeveloperToolRole::ecosystem, "ecosystem"},
    {DeveloperToolRole::name, "name"},
    {DeveloperToolRole::symbol, "symbol"},
    {DeveloperToolRole::iconSource, "iconSource"},
    {DeveloperToolRole::tint, "tint"},
    {DeveloperToolRole::sizeText, "sizeText"},
    {DeveloperToolRole::isLocked, "isLocked"},
    {DeveloperToolRole::bytes, "bytes"},
    {DeveloperToolRole::largest, "largest"},
    {DeveloperToolRole::selected, "selected"},
});

// The roles of the absent tools' lines.
enum class DeveloperAbsentRole { ecosystem, name, symbol, iconSource, status };
template <>
inline constexpr auto enumNames<DeveloperAbsentRole> = nameTable<DeveloperAbsentRole>({
    {DeveloperAbsentRole::ecosystem, "ecosystem"},
    {DeveloperAbsentRole::name, "name"},
    {DeveloperAbsentRole::symbol, "symbol"},
    {DeveloperAbsentRole::iconSource, "iconSource"},
    {DeveloperAbsentRole::status, "status"},
});

// The roles of a tool card's item rows.
enum class DeveloperItemRole {
    itemID,
    title,
    subtitle,
    symbol,
    iconSource,
    status,
    sizeText,
    sizeToolTip,
    showsSize,
    isLocked,
    bytes,
    barWidth,
    review,
    reviewLabel,
    engine,
    note,
};
template <>
inline constexpr auto enumNames<DeveloperItemRole> = nameTable<DeveloperItemRole>({
    {DeveloperItemRole::itemID, "itemID"},
    {DeveloperItemRole::title, "title"},
    {DeveloperItemRole::subtitle, "subtitle"},
    {DeveloperItemRole::symbol, "symbol"},
    {DeveloperItemRole::iconSource, "iconSource"},
    {DeveloperItemRole::status, "status"},
    {DeveloperItemRole::sizeText, "sizeText"},
    {DeveloperItemRole::sizeToolTip, "sizeToolTip"},
    {DeveloperItemRole::showsSize, "showsSize"},
    {DeveloperItemRole::isLocked, "isLocked"},
    {DeveloperItemRole::bytes, "bytes"},
    {DeveloperItemRole::barWidth, "barWidth"},
    {DeveloperItemRole::review, "review"},
    {DeveloperItemRole::reviewLabel, "reviewLabel"},
    {DeveloperItemRole::engine, "engine"},
    {DeveloperItemRole::note, "note"},
});

// The width of an item row's size column and bar track.
inline constexpr double developerItemBarTrack = 104;

// The identifiers that name an application on this computer, as the section last found them.
using DeveloperApplications = std::set<std::string>;
// Which of `identifiers` name an application; reads the file system, so it is asked off the main
// thread.
using DeveloperApplicationLookup =
    std::function<DeveloperApplications(const std::vector<std::string>& identifiers)>;
// This computer's tool presence: the home folder and the desktop's application folders.
DeveloperToolPresence developerToolPresence();
// The lookup over this computer's application folders and desktop entries.
DeveloperApplicationLookup developerApplicationLookup();

// The icons of a list and a card: asks the lookup, off the main thread and once per change of the
// identifiers shown (the tools', their items' and the absent tools'), and hands the answer on.
// Main thread only; an answer for identifiers no longer shown is dropped.
class DeveloperApplicationIcons {
public:
    using Found = std::function<void(DeveloperApplications)>;
    DeveloperApplicationIcons(QObject& owner, DeveloperApplicationLookup lookup, Found found);

    void show(const std::vector<DeveloperTool>& tools, const std::vector<std::string>& absent);
    static std::vector<std::string> identifiers(const std::vector<DeveloperTool>& tools,
                                                const std::vector<std::string>& absent);

private:
    DeveloperApplicationLookup lookup_;
    Found found_;
    std::optional<std::vector<std::string>> asked_;
    MainThreadTasks tasks_;
};
// The icon source of the first of `identifiers` that names an application; empty, so the view
// draws the catalog symbol, when none does.
QString developerApplicationIcon(const std::vector<std::string>& identifiers,
                                 const DeveloperApplications& applications);

// The tool list over plain inputs: the tools as given, the absent ids, the selection, and whether
// an absent tool counts as installed. The Developer section and the System Cleanup page each feed
// their own. Main thread only.
class DeveloperToolListPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the section that lists its tools")
    Q_PROPERTY(kelvarin::RowListModel* rows READ rows CONSTANT)
    Q_PROPERTY(kelvarin::RowListModel* absentRows READ absentRows CONSTANT)
    Q_PROPERTY(bool holdsArrival READ holdsArrival NOTIFY arrivalHoldChanged)

public:
    // How long a tool arrived at from a link stays outlined, in seconds.
    static constexpr double arrivalHold = 1.2;
    using IsInstalled = std::function<bool(const std::string& ecosystem)>;

    explicit DeveloperToolListPresenter(QObject* parent = nullptr);

    // The same list, absent ids and selection again change nothing.
    void setInputs(SharedList<DeveloperTool> tools, const std::vector<std::string>& absent,
                   const std::optional<std::string>& selected);
    // Asked once per change of the inputs; without one every absent tool reads "Not installed".
    void setIsInstalled(IsInstalled isInstalled);
    // The tools' icons follow; none draws every tool by its symbol.
    void setApplications(DeveloperApplications applications);

    RowListModel* rows() const { return rows_; }
    RowListModel* absentRows() const { return absentRows_; }

    // The arrival's hold, on the interface clock: `arrivalHeld` follows `arrivalHold` seconds after
    // the last start, unless stopped first.
    bool holdsArrival() const { return arrivalTimer_ != nullptr; }
    Q_INVOKABLE void holdArrival();
    Q_INVOKABLE void stopArrivalHold();

    // The one size-bar rule of the list and the item rows.
    Q_INVOKABLE static double barWidth(double bytes, double largest, double track) {
        return DeveloperLook::barWidth(static_cast<std::int64_t>(bytes), static_cast<std::int64_t>(largest),
                                       track);
    }

Q_SIGNALS:
    void arrivalHoldChanged();
    void arrivalHeld();

private:
    void refresh();

    RowListModel* rows_;
    RowListModel* absentRows_;
    SharedList<DeveloperTool> tools_;
    std::vector<std::string> absent_;
    std::optional<std::string> selected_;
    IsInstalled isInstalled_;
    DeveloperApplications applications_;
    std::unique_ptr<ClockTimer> arrivalTimer_;
};

// The card of one tool with its inventories attached: header, notes, item rows and what a row's
// detail shows; the Review states and the add action come from the host. Main thread only.
class DeveloperCardPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the section that shows the card")
    Q_PROPERTY(QString ecosystem READ ecosystem NOTIFY toolChanged)
    Q_PROPERTY(QString name READ name NOTIFY toolChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY toolChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY toolChanged)
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY toolChanged)
    Q_PROPERTY(QString tint READ tint NOTIFY toolChanged)
    Q_PROPERTY(bool canReveal READ canReveal NOTIFY toolChanged)
    Q_PROPERTY(QString sharedSpaceNote READ sharedSpaceNote NOTIFY toolChanged)
    Q_PROPERTY(bool hasUnreadable READ hasUnreadable NOTIFY toolChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY toolChanged)
    // Why the last "+ Review" of this card added nothing; empty for none.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)
    Q_PROPERTY(kelvarin::RowListModel* items READ items CONSTANT)

public:
    using Date = std::chrono::system_clock::time_point;
    struct Inputs {
        std::function<DeveloperReviewState(const DeveloperItem&)> reviewState;
        std::function<void(const DeveloperItem&)> addToReview;
        std::function<void(const std::vector<std::string>&)> reveal;
        std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    };

    explicit DeveloperCardPresenter(Inputs inputs, QObject* parent = nullptr);

    // The tool shown, or none; the rows follow at once. An equal tool changes nothing.
    void setTool(std::optional<DeveloperTool> tool);
    // A tool of the host's shared list: the same one again changes nothing, so the host hands it
    // over on every change without comparing thousands of entries.
    void setTool(std::shared_ptr<const DeveloperTool> tool);
    // The Review states or the clock moved: the rows are read again.
    void refresh();
    // The header's and the rows' icons follow.
    void setApplications(DeveloperApplications applications);
    const DeveloperTool* tool() const { return tool_.get(); }

    QString ecosystem() const;
    QString name() const;
    QString summary() const;
    QString symbol() const;
    QString iconSource() const;
    QString tint() const;
    bool canReveal() const;
    // Under the header while it is true of every row; with the rows of more than one Docker engine
    // it stands above Docker Desktop's rows only, as the first of them's `note`.
    QString sharedSpaceNote() const;
    bool hasUnreadable() const;
    bool needsPermission() const;
    RowListModel* items() const { return items_; }
    QString refusal() const { return refusal_; }
    // The host's answer to an add of this card that added nothing; cleared by the next add and by
    // another tool.
    void setRefusal(const QString& text);

    // What the row's detail shows: "objectLines", "impact", "usageReason", "evidence", "chips",
    // "projects".
    Q_INVOKABLE QVariantMap detail(int row) const;
    Q_INVOKABLE void add(int row);
    Q_INVOKABLE void reveal() const;
    // The Review control's values of a state row ("look", "problem", "toolTip", "label", "hint").
    static QVariantMap reviewMap(const DeveloperReviewState& state, const QString& label) {
        return DeveloperLook::reviewControl(state, label);
    }

signals:
    void toolChanged();
    void refusalChanged();

private:
    QString itemIcon(const DeveloperItem& item) const;

    Inputs inputs_;
    RowListModel* items_;
    std::shared_ptr<const DeveloperTool> tool_;
    DeveloperApplications applications_;
    QString refusal_;
};

} // namespace kelvarin
