#pragma once

#include "Features/Developer/DeveloperModel.h"
#include "Features/Resources/MainThreadTasks.h"
#include "Features/ToolCards/DeveloperPresenters.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// What the Developer section reads and writes of its model as a whole: which face it shows, the
// gate's lines, the filter island's values and choices, the tool list and card, the projects
// panel's inputs and the six project actions. Project folders are handed to QML by index, so the
// policy always gets the exact bytes the report holds. Main thread only; one `changed` announces
// every derived value.
class DeveloperSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::DeveloperModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isFinishing READ isFinishing WRITE setFinishing NOTIFY changed)
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY changed)
    Q_PROPERTY(QVariantMap facts READ facts NOTIFY changed)
    // The selected tool's ecosystem; empty when the filters leave no tool.
    Q_PROPERTY(QString cardKey READ cardKey NOTIFY changed)
    Q_PROPERTY(QString arrival READ arrival NOTIFY changed)
    Q_PROPERTY(kelvarin::DeveloperToolListPresenter* toolList READ toolList CONSTANT)
    Q_PROPERTY(kelvarin::DeveloperCardPresenter* card READ card CONSTANT)

    Q_PROPERTY(QString gateDetail READ gateDetail NOTIFY changed)
    Q_PROPERTY(QStringList toolNames READ toolNamesValue NOTIFY changed)
    // {id, title, share}: the gate's "Tools" readout, every name.
    Q_PROPERTY(QVariantList toolReadouts READ toolReadouts NOTIFY changed)
    Q_PROPERTY(QString inactivityText READ inactivityText NOTIFY changed)

    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY changed)
    Q_PROPERTY(bool projectMenusEnabled READ projectMenusEnabled NOTIFY changed)
    Q_PROPERTY(QString filter READ filterValue NOTIFY changed)
    // {value, symbol, title, tint}
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QString ageValue READ ageValue NOTIFY changed)
    Q_PROPERTY(bool ageActive READ ageActive NOTIFY changed)
    // {value, title, chosen}
    Q_PROPERTY(QVariantList ageOptions READ ageOptions NOTIFY changed)
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY changed)
    Q_PROPERTY(bool projectActive READ projectActive NOTIFY changed)
    // {index, title, chosen}; index -1 is "All projects".
    Q_PROPERTY(QVariantList projectOptions READ projectOptions NOTIFY changed)
    Q_PROPERTY(QString usageValue READ usageValue NOTIFY changed)
    Q_PROPERTY(bool usageActive READ usageActive NOTIFY changed)
    Q_PROPERTY(QVariantList usageOptions READ usageOptions NOTIFY changed)

    Q_PROPERTY(bool hasPanel READ hasPanel NOTIFY changed)
    Q_PROPERTY(int threshold READ threshold NOTIFY changed)
    // {name, path, size, radius, days, kept, summary}, in strip order; each is also `dot(i)`.
    Q_PROPERTY(QVariantList dots READ dots NOTIFY dotsChanged)
    // Its own signal: what reads the dots is refreshed only when the strip changes.
    Q_PROPERTY(int dotCount READ dotCount NOTIFY dotsChanged)
    // {name, path}: the ignored folders, "~" for the home folder.
    Q_PROPERTY(QVariantList ignored READ ignoredRows NOTIFY changed)
    Q_PROPERTY(QString ignoredToggleText READ ignoredToggleText NOTIFY changed)
    // Grows when a strip layout arrives.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutChanged)
    // The dots' centres of the last layout, one {x, y} per dot in `dots` order ({0, 0} before one).
    Q_PROPERTY(QVariantList points READ points NOTIFY layoutChanged)

public:
    using Date = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
        std::string home;
        std::function<void(const std::vector<std::string>&)> reveal;
        // Which absent tools are installed after all, asked off the main thread once per change of
        // the absent list; none reads every one "Not installed".
        std::function<std::set<std::string>(const std::vector<std::string>& absent)> installedTools;
        // Which of the tools' and items' identifiers name an application, for their icons; asked
        // off the main thread once per change of the identifiers shown. None draws every symbol.
        DeveloperApplicationLookup applications;
    };

    explicit DeveloperSection(QObject* parent = nullptr);
    DeveloperSection(Dependencies dependencies, QObject* parent = nullptr);
    ~DeveloperSection() override;

    DeveloperModel* model() const { return model_; }
    void setModel(DeveloperModel* model);
    bool isFinishing() const { return finishing_; }
    void setFinishing(bool finishing);

    QString face() const;
    QString emptyDetail() const;
    QVariantMap facts() const;
    QString cardKey() const;
    QString arrival() const;
    DeveloperToolListPresenter* toolList() const { return toolList_; }
    DeveloperCardPresenter* card() const { return card_; }

    QString gateDetail() const;
    // The developer rules' tools: catalog order, then other ids as first met, each once.
    static std::vector<std::string> toolIDs(const RuleSet& rules);
    QStringList toolNamesValue() const;
    QVariantList toolReadouts() const;
    QString inactivityText() const;

    bool controlsEnabled() const;
    bool projectMenusEnabled() const;
    QString filterValue() const;
    static QVariantList statusOptions();
    QString ageValue() const;
    bool ageActive() const;
    QVariantList ageOptions() const;
    QString projectTitle() const;
    bool projectActive() const;
    QVariantList projectOptions() const;
    QString usageValue() const;
    bool usageActive() const;
    QVariantList usageOptions() const;

    bool hasPanel() const;
    int threshold() const;
    QVariantList dots() const;
    int dotCount() const { return static_cast<int>(strip_.dots.size()); }
    // One entry of `dots`, made when asked: the summary's relative date is as of now.
    Q_INVOKABLE QVariantMap dot(int index) const;
    QVariantList ignoredRows() const;
    QString ignoredToggleText() const;
    int layoutRevision() const { return layoutRevision_; }
    QVariantList points() const;
    // The strip the dots were made from, and their centres in the last layout (none before one).
    const DeveloperStrip& strip() const { return strip_; }
    const std::vector<DeveloperStrip::Point>& shownPoints() const { return points_; }
    // The items of the selected tool whose projects are inactive; valid until the next change.
    std::vector<const DeveloperItem*> inactiveItems() const;

    Q_INVOKABLE void setFilter(const QString& filter);
    Q_INVOKABLE void setAge(const QString& age);
    Q_INVOKABLE void setUsage(const QString& usage);
    // An index of `projectOptions`; -1 for all projects.
    Q_INVOKABLE void chooseProject(int index);
    Q_INVOKABLE void selectTool(const QString& ecosystem);
    Q_INVOKABLE void arrived();
    // On appearing and for every new report: the tool checks and inventories the report needs.
    Q_INVOKABLE void loadToolStates();

    // The panel's summary for a shown threshold: "activeSize", "activeCount", "inactiveSize",
    // "inactiveCount", and "review", the Review control's values ("none" without an inactive dot).
    Q_INVOKABLE QVariantMap panelSummary(int threshold) const;
    // Lays the dots out for a strip width, now or, for many dots, on a model thread while the last
    // layout stands; the strip's next dots are laid out for the last width asked.
    Q_INVOKABLE void layOut(double width);
    // That, and the points as they stand.
    QVariantList stripPoints(double width);
    // The handle's accessibility value: the day text and the inactive count.
    Q_INVOKABLE QString handleValue(int threshold) const;
    // The project card of a dot: "holdsTitle", "sizeText", "lastChange", "isPast", "keptText",
    // "useDefaultText", "canReveal", "path".
    Q_INVOKABLE QVariantMap projectCard(int dot, int threshold) const;

    // A status's long text, symbol and ramp, for the status labels: "check", "inUse".
    Q_INVOKABLE static QVariantMap statusLook(const QString& kind);
    // "1 year" for exactly 365, else the count and " days".
    Q_INVOKABLE static QString daysText(int days);
    // The scale's x of a day count on a strip `width` wide, and the handle's clamped centre.
    Q_INVOKABLE static double stripX(double days, double width);
    Q_INVOKABLE static double handleCentre(double x, double width);
    // The snapped threshold for a drag at `u` on a strip `width` wide.
    Q_INVOKABLE static int snapAt(double u, double width);
    Q_INVOKABLE static int stepDays(int days, int step);

    // The six project actions; projects by their index in `dots`, folders by `ignored`.
    Q_INVOKABLE void setThreshold(int days);
    Q_INVOKABLE void keepActive(int dot, int days);
    Q_INVOKABLE void keepForEver(int dot);
    Q_INVOKABLE void useDefault(int dot);
    Q_INVOKABLE void ignore(int dot);
    Q_INVOKABLE void stopIgnoring(int folder);
    Q_INVOKABLE void addInactive();
    Q_INVOKABLE void revealProject(int dot) const;

Q_SIGNALS:
    void modelChanged();
    void changed();
    void layoutChanged();
    void dotsChanged();
    // The session's phase, apart from `changed`: the finishing pause follows it.
    void phaseChanged();

private:
    void watch();
    void refresh();
    void refreshMissing();
    void refreshInstalled(const std::vector<std::string>& absent);
    const DeveloperStrip::Dot* dotAt(int index) const;
    QString homeShort(const std::string& path) const;

    Dependencies deps_;
    QPointer<DeveloperModel> model_;
    bool finishing_ = false;
    DeveloperToolListPresenter* toolList_;
    DeveloperCardPresenter* card_;
    std::vector<QMetaObject::Connection> connections_;
    bool inventoriesEmpty_ = true;

    // The strip the dots were last made from, and the folders found missing for it.
    DeveloperStrip strip_;
    std::vector<bool> missing_;
    std::optional<std::vector<std::string>> askedAbsent_;
    std::uint64_t stripGeneration_ = 0;
    // The last layout and the width it was made for; the width a thread is laying out.
    std::vector<DeveloperStrip::Point> points_;
    std::optional<double> askedWidth_;
    std::optional<double> pointsWidth_;
    std::optional<double> pendingWidth_;
    int layoutRevision_ = 0;
    DeveloperApplicationIcons icons_;
    MainThreadTasks tasks_{*this};
};

} // namespace kelvarin
