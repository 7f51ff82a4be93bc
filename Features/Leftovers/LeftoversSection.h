#pragma once

#include "Features/Leftovers/LeftoversModel.h"
#include "Features/Resources/RowListModel.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// The roles of the shelf's rows: a section header, a line of cards (their keys), or "Nothing here.".
enum class LeftoverShelfRole { kind, title, explanation, cards };
template <>
inline constexpr auto enumNames<LeftoverShelfRole> = nameTable<LeftoverShelfRole>({
    {LeftoverShelfRole::kind, "kind"},
    {LeftoverShelfRole::title, "title"},
    {LeftoverShelfRole::explanation, "explanation"},
    {LeftoverShelfRole::cards, "cards"},
});

// What the Leftovers screens show, worked out from the model and the Review list: the face, the
// gate's values, the header, the shelf's rows (a row of cards per line, so the list makes only
// the lines in view), the selected application's detail, the outcome and the selection bar.
// Paths never go through the views: every action names an app by its id and an item by its place.
// While it stands (the section is shown), the paths the tray moves reach the model.
class LeftoversSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::LeftoversModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isFinishing READ isFinishing WRITE setFinishing NOTIFY changed)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY changed)

    // Its own signal, told only when the face changes: making a face sets values (the shelf's
    // columns) that must not ask for the face again.
    Q_PROPERTY(QString face READ face NOTIFY faceChanged)
    // Its own signal: the scan's finishing look follows it and sets `isFinishing`, which must not
    // ask it again.
    Q_PROPERTY(QString gatePhase READ gatePhase NOTIFY gatePhaseChanged)
    Q_PROPERTY(QString gateDetail READ gateDetail NOTIFY changed)
    Q_PROPERTY(bool isSessionIdle READ isSessionIdle NOTIFY changed)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY changed)
    Q_PROPERTY(QVariantMap volume READ volume NOTIFY changed)
    Q_PROPERTY(QVariantList places READ places CONSTANT)
    Q_PROPERTY(QString unreadableLine READ unreadableLine NOTIFY changed)

    Q_PROPERTY(QString sizeNumber READ sizeNumber NOTIFY changed)
    Q_PROPERTY(QString sizeUnit READ sizeUnit NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(kelvarin::RowListModel* shelfRows READ shelfRows CONSTANT)
    Q_PROPERTY(int cardRevision READ cardRevision NOTIFY changed)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)
    Q_PROPERTY(QVariantMap outcome READ outcomeMap NOTIFY changed)
    Q_PROPERTY(QVariantMap bar READ bar NOTIFY changed)

public:
    explicit LeftoversSection(QObject* parent = nullptr);

    LeftoversModel* model() const { return model_; }
    void setModel(LeftoversModel* model);
    bool isFinishing() const { return isFinishing_; }
    void setFinishing(bool finishing);
    int columns() const { return columns_; }
    void setColumns(int columns);

    // The face: "gate", "locked", "empty" or "content" (also when a move left nothing to show).
    static QString face(LeftoversModel::Stage stage, bool isFinishing, bool hasOutcome = false);
    QString face() const;
    QString gatePhase() const;
    QString gateDetail() const;
    bool isSessionIdle() const;
    QDateTime startedAt() const;
    QVariantMap volume() const;
    QVariantList places() const;
    QString unreadableLine() const;

    QString sizeNumber() const;
    QString sizeUnit() const;
    QString countLine() const;
    QVariantList chips() const;
    RowListModel* shelfRows() const { return shelfRows_; }
    // Each card's state by its key (an app's id, or an unidentified item's path in hex): the shelf's
    // lines hold only keys, so a card checked or selected changes no line and no card is made again.
    Q_INVOKABLE QVariantMap cardOf(const QString& key) const { return cards_.value(key); }
    int cardRevision() const { return cardRevision_; }
    QVariantMap detail() const;
    QVariantMap outcomeMap() const;
    QVariantMap bar() const;

    // The app shown as selected: the stored selection within the filter's list, else its first.
    static std::optional<LeftoverApp> selectedApp(const LeftoverReport& report, LeftoversModel::Filter filter,
                                                  const std::optional<std::string>& selection);
    // In Review when it has offered items and every one is in the list.
    static bool isInReview(const LeftoverApp& app, const std::unordered_set<std::string>& reviewPaths);
    static QString filterTitle(LeftoversModel::Filter filter, std::optional<qsizetype> count = std::nullopt);
    static QString filterExplanation(LeftoversModel::Filter filter);
    struct Reason {
        QString title;
        QString symbol;
        QString tooltip;
        friend bool operator==(const Reason&, const Reason&) = default;
    };
    static Reason reason(const LeftoverApp& app);
    // The outcome box's two lines.
    static QStringList outcomeLines(const LeftoversModel::Outcome& outcome);
    // "—" for an unknown size, "Empty" for none, else the size.
    static QString sizeText(std::optional<std::int64_t> bytes);

    Q_INVOKABLE void chooseFilter(int filter);
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void setChecked(const QString& id, bool checked);
    // The selected app's items in one file-manager window.
    Q_INVOKABLE void revealApp();
    Q_INVOKABLE void revealItem(int index);
    Q_INVOKABLE void revealUnidentified(int index);
    // Never offer the selected app's folders again: their exact paths join the ignored folders.
    Q_INVOKABLE void keepApp();
    Q_INVOKABLE void checkAgain();
    Q_INVOKABLE void addToReview();

    // Where "Keep" stores folders and reveals go; the shared settings and file manager by default.
    std::function<void(const std::vector<std::string>&)> keep;
    std::function<void(const std::vector<std::string>&)> reveal;

Q_SIGNALS:
    void modelChanged();
    void changed();
    void gatePhaseChanged();
    void faceChanged();

private:
    void update();
    void reviewChanged();
    LeftoverReport shown() const;
    std::unordered_set<std::string> reviewPaths() const;
    QVariantMap card(const LeftoverApp& app, const std::optional<LeftoverApp>& selected,
                     const std::unordered_set<std::string>& inReview) const;

    QPointer<LeftoversModel> model_;
    bool isFinishing_ = false;
    int columns_ = 4;
    RowListModel* shelfRows_;
    QHash<QString, QVariantMap> cards_;
    QString lastGatePhase_;
    QString lastFace_;
    int cardRevision_ = 0;
    // The tray's moved paths as last seen: only paths added since reach the model.
    std::set<std::string> lastMoved_;
};

} // namespace kelvarin
