#pragma once

#include "Features/Explorer/ExplorerGateReadout.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/Resources/ByteUnits.h"
#include "Features/Resources/RowListModel.h"
#include "Features/ScanSessions/ScanSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Which face the Explorer section shows, in this order: the gate during the finishing pause, the
// gate while the map is missing, being made or being built from, the locked gate for a failed
// scan, a message for a folder the scan lacks, else the working layout.
enum class ExplorerFace { gate, lockedGate, notInScan, working };

// What the Explorer section reads of its model as a whole: its face; the gate's folders, tree and
// listing; the place card's values and actions; the preview; and the size filter kept in the
// shared units. Main thread only; values are derived on read and announced by `changed`.
class ExplorerSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ExplorerModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isFinishing READ isFinishing WRITE setFinishing NOTIFY changed)
    // Whether the section works on the live disk: the gate lists the folder and its tree breathes.
    Q_PROPERTY(bool isLive READ isLive WRITE setLive NOTIFY changed)

    Q_PROPERTY(QString face READ faceName NOTIFY changed)
    Q_PROPERTY(kelvarin::ScanSession* session READ sessionObject NOTIFY sessionChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY changed)
    Q_PROPERTY(QString scopeTitle READ scopeTitle NOTIFY changed)
    // The used share of the scope's disk for the scope island's ring; 0 without a capacity.
    Q_PROPERTY(double scopeUsedShare READ scopeUsedShare NOTIFY changed)
    Q_PROPERTY(QString gateDetail READ gateDetail NOTIFY changed)
    // {id, title, value, share, isLocked}: the "Top folders" rows.
    Q_PROPERTY(QVariantList gateRows READ gateRows NOTIFY gateChanged)
    Q_PROPERTY(QStringList treeNames READ treeNames NOTIFY gateChanged)
    // The gate's progress, which lights the tree's branches from the left.
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY gateChanged)
    Q_PROPERTY(QList<double> treeLit READ treeLit NOTIFY gateChanged)
    // The listed folder names and the locked gate's rows and tree names (three blanks for none).
    Q_PROPERTY(QStringList listed READ listedNames NOTIFY gateChanged)
    Q_PROPERTY(QVariantList lockedRows READ lockedRows NOTIFY gateChanged)
    Q_PROPERTY(QStringList lockedNames READ lockedNames NOTIFY gateChanged)

    // The focused item's card; {isPresent: false} without one.
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged)
    // The card as its view reads it, in parts each told only when it changed (the facts arriving
    // touch the facts alone): whether there is a card; its values but the facts and the largest
    // items; and rows of a fixed count for those two, `shown` false past the last. Without a card
    // the parts keep what they last held (at first a stand-in the hidden card lays out ahead).
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY hasCardChanged)
    Q_PROPERTY(QVariantMap cardHead READ cardHead NOTIFY cardHeadChanged)
    // {title, value, shown}
    Q_PROPERTY(kelvarin::RowListModel* factRows READ factRows CONSTANT)
    // {id, name, detail, size, kind, isDimmed, isEnabled, iconSource, symbol, shown}
    Q_PROPERTY(kelvarin::RowListModel* largestRows READ largestRows CONSTANT)
    // The most "Largest inside" rows a card lists.
    Q_PROPERTY(int largestCount READ largestCount CONSTANT)
    // Bumped for each new scan shown: the rows' icons are asked again under new ids.
    Q_PROPERTY(int iconGeneration READ iconGeneration NOTIFY iconGenerationChanged)
    // {pathHex, name, sizeText, isImage, symbol, tint}; empty while nothing is previewed.
    Q_PROPERTY(QVariantMap previewValues READ previewValues NOTIFY previewChanged)

public:
    explicit ExplorerSection(QObject* parent = nullptr);
    ~ExplorerSection() override;

    ExplorerModel* model() const { return model_; }
    void setModel(ExplorerModel* model);
    bool isFinishing() const { return finishing_; }
    void setFinishing(bool finishing);
    bool isLive() const { return live_; }
    void setLive(bool live);

    ExplorerFace faceValue() const;
    QString faceName() const;
    ScanSession* sessionObject() const;
    QString phase() const;
    bool disconnected() const;
    QString scopeTitle() const;
    double scopeUsedShare() const;
    QString gateDetail() const;

    std::vector<ExplorerGateReadout::Folder> gateFolders() const;
    QVariantList gateRows() const;
    QStringList treeNames() const;
    QStringList listedNames() const;
    QVariantList lockedRows() const;
    QStringList lockedNames() const;
    const std::vector<ExplorerGateReadout::Folder>& lastCounted() const { return lastCounted_; }
    // For screenshots: the folders a gate remembers, as a revision while they were counted leaves them.
    void setLastCounted(std::vector<ExplorerGateReadout::Folder> folders);
    double progress() const { return progress_; }
    void setProgress(double progress);
    // The light of each of the tree's branches at the progress.
    QList<double> treeLit() const;

    QVariantMap card() const { return card_; }
    bool hasCard() const { return hasCard_; }
    QVariantMap cardHead() const { return cardHead_; }
    RowListModel* factRows() const { return factRows_; }
    RowListModel* largestRows() const { return largestRows_; }
    static int largestCount() { return int(ExplorerDetails::largestCount); }
    int iconGeneration() const { return iconGeneration_; }
    QVariantMap previewValues() const { return preview_; }
    const std::string& previewPath() const { return previewPath_; }

    // The card's actions.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void closeCard();
    Q_INVOKABLE void openItem();
    Q_INVOKABLE void showItem();
    Q_INVOKABLE void addItem();
    Q_INVOKABLE void revealNode(double node);
    // The card asks for the facts of the path it shows.
    Q_INVOKABLE void loadFacts();

    // Space and "Quick Look": previews the focused item when it may be previewed.
    Q_INVOKABLE void preview();
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE void openPreviewed();

    Q_INVOKABLE void scanAgain();
    Q_INVOKABLE void resetFilters();
    // Reads the mounted volumes again, off the main thread.
    Q_INVOKABLE void refreshVolumes();

    // Re-expresses the size bounds in new units.
    void followUnits(ByteUnits units);

    // The desktop's opener and file manager; tests give their own.
    std::function<void(const std::string&)> openPath;
    std::function<void(const std::string&)> revealPath;

Q_SIGNALS:
    void modelChanged();
    void changed();
    void gateChanged();
    void cardChanged();
    void hasCardChanged();
    void cardHeadChanged();
    void sessionChanged();
    void phaseChanged();
    void iconGenerationChanged();
    void previewChanged();

private:
    ScanSession* session() const;
    void watchSession();
    void revisionChanged();
    void listIfNeeded();
    void shownChanged();
    QVariantMap makeCard() const;

    QPointer<ExplorerModel> model_;
    bool finishing_ = false;
    bool live_ = true;
    double progress_ = 0;
    ByteUnits units_;
    QPointer<ScanSession> watched_;
    std::vector<QMetaObject::Connection> modelConnections_;
    std::vector<QMetaObject::Connection> sessionConnections_;
    std::vector<std::string> listed_;
    std::string listedRoot_;
    bool listing_ = false;
    std::vector<ExplorerGateReadout::Folder> lastCounted_;
    std::optional<ScanKey::Scan> shownScan_;
    int iconGeneration_ = 0;
    std::string previewPath_;
    QVariantMap preview_;
    void changeCard();
    QVariantMap card_;
    bool hasCard_ = false;
    QVariantMap cardHead_;
    RowListModel* factRows_;
    RowListModel* largestRows_;
};

} // namespace kelvarin
