#pragma once

#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/LargeFiles/LargeFilesSectionValues.h"
#include "Features/Settings/FullDiskAccess.h"
#include "StorageEngine/InaccessibleItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// What the Large Files section reads and writes of its model as a whole: which face it shows,
// the gate's and the header's lines, the toolbar menus' values and choices, the threshold sheet,
// the refused-folder alert and the preview. It also keeps the filter in the shared size units.
// Main thread only; every value is derived on read and announced by one `changed`.
class LargeFilesSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::LargeFilesModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isFinishing READ isFinishing WRITE setFinishing NOTIFY changed)

    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(QString thresholdText READ thresholdText NOTIFY changed)
    Q_PROPERTY(double thresholdShare READ thresholdShareValue NOTIFY changed)
    Q_PROPERTY(QString gateDetail READ gateDetail NOTIFY changed)
    Q_PROPERTY(QString scopeText READ scopeTextValue NOTIFY changed)
    Q_PROPERTY(QString diskName READ diskName NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool startupShown READ startupShown NOTIFY changed)
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY changed)
    // Whether the access probe last answered yes; asked when the gate shows and whenever the
    // application becomes active again.
    Q_PROPERTY(bool accessGranted READ accessGranted NOTIFY changed)

    Q_PROPERTY(QString sizeNumber READ sizeNumber NOTIFY changed)
    Q_PROPERTY(QString sizeUnit READ sizeUnit NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(bool stopped READ stopped NOTIFY changed)
    Q_PROPERTY(QString unreadableLine READ unreadableLine NOTIFY changed)
    Q_PROPERTY(bool showsAccessLink READ showsAccessLink NOTIFY changed)
    Q_PROPERTY(QString undatedLine READ undatedLine NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(bool filtersBlamed READ filtersBlamed NOTIFY changed)

    Q_PROPERTY(bool menusEnabled READ menusEnabled NOTIFY changed)
    Q_PROPERTY(QString sizeValue READ sizeValue NOTIFY changed)
    Q_PROPERTY(bool sizeActive READ sizeActive NOTIFY changed)
    Q_PROPERTY(QString ageValue READ ageValue NOTIFY changed)
    Q_PROPERTY(bool ageActive READ ageActive NOTIFY changed)
    Q_PROPERTY(QString placeValue READ placeValueText NOTIFY changed)
    Q_PROPERTY(bool placeActive READ placeActive NOTIFY changed)
    // {title, bytes, chosen}; a maximum of -1 is "No upper limit".
    Q_PROPERTY(QVariantList thresholdOptions READ thresholdOptions NOTIFY changed)
    Q_PROPERTY(QVariantList maximumOptions READ maximumOptions NOTIFY changed)
    // {key, title, chosen}
    Q_PROPERTY(QVariantList basisOptions READ basisOptions NOTIFY changed)
    Q_PROPERTY(QVariantList ageOptions READ ageOptions NOTIFY changed)
    Q_PROPERTY(QVariantList scopeOptions READ scopeOptions NOTIFY changed)
    // {path, title}: the "Show … Again" buttons.
    Q_PROPERTY(QVariantList excludedOptions READ excludedOptions NOTIFY changed)

    Q_PROPERTY(QString unitTitle READ unitTitle NOTIFY changed)
    Q_PROPERTY(QString refusedTitle READ refusedTitle NOTIFY changed)
    Q_PROPERTY(QString refusedMessage READ refusedMessage NOTIFY changed)
    Q_PROPERTY(QString previewPath READ previewPath NOTIFY previewChanged)
    // The previewed row's values, empty while nothing is previewed.
    Q_PROPERTY(QVariantMap previewRow READ previewRow NOTIFY previewChanged)
    // The selected row's values (LargeFilesRowList roles), empty without one.
    Q_PROPERTY(QVariantMap selectedRow READ selectedRowValues NOTIFY changed)
    Q_PROPERTY(QString selectedSizeTooltip READ selectedSizeTooltip NOTIFY changed)

public:
    explicit LargeFilesSection(QObject* parent = nullptr);

    LargeFilesModel* model() const { return model_; }
    void setModel(LargeFilesModel* model);
    bool isFinishing() const { return finishing_; }
    void setFinishing(bool finishing);

    LargeFilesFace faceValue() const;
    QString face() const;
    QString thresholdText() const;
    double thresholdShareValue() const;
    QString gateDetail() const;
    QString scopeTextValue() const;
    QString diskName() const;
    QString phase() const;
    bool startupShown() const;
    bool disconnected() const;
    bool accessGranted() const { return accessGranted_; }
    // The standard probe unless a test or a preview puts another in its place.
    void setAccess(FullDiskAccess access);
    Q_INVOKABLE void recheckAccess();

    QString sizeNumber() const;
    QString sizeUnit() const;
    QString countLine() const;
    bool stopped() const;
    QString unreadableLine() const;
    bool showsAccessLink() const;
    QString undatedLine() const;
    QString emptyTitle() const;
    // Whether an empty list is put down to the filters ("Nothing matches these filters", with
    // Reset Filters): only when one is set, and a chosen folder that could not be read is none.
    bool filtersBlamed() const;

    bool menusEnabled() const;
    QString sizeValue() const;
    bool sizeActive() const;
    QString ageValue() const;
    bool ageActive() const;
    QString placeValueText() const;
    bool placeActive() const;
    QVariantList thresholdOptions() const;
    QVariantList maximumOptions() const;
    QVariantList basisOptions() const;
    QVariantList ageOptions() const;
    QVariantList scopeOptions() const;
    QVariantList excludedOptions() const;

    QString unitTitle() const;
    QString refusedTitle() const;
    QString refusedMessage() const;
    QString previewPath() const { return previewPath_; }
    QVariantMap previewRow() const { return previewRow_; }
    QVariantMap selectedRowValues() const;
    QString selectedSizeTooltip() const;

    // The strip's segments for its width: {row, bytes, width, showsSymbol, showsSize, showsName,
    // isPadded, title, symbol, tint, selected, tooltip}.
    Q_INVOKABLE QVariantList stripSegments(double width) const;

    // A click on a file's segment of the strip selects its row.
    Q_INVOKABLE void selectSegment(int row);
    Q_INVOKABLE void setThreshold(qint64 bytes);
    Q_INVOKABLE void setMaximum(qint64 bytes);
    Q_INVOKABLE void setBasis(const QString& basis);
    Q_INVOKABLE void setAge(const QString& age);
    Q_INVOKABLE void setScope(const QString& key);
    // A folder from the folder dialog, by its URL's exact bytes: taken as the place when the shown
    // scan covers it, else noted as refused for the alert.
    Q_INVOKABLE void useFolder(const QUrl& folder);
    Q_INVOKABLE void excludeFolder(const QUrl& folder);
    // Shows an excluded folder's files again; `key` is the folder's key in `excludedOptions`.
    Q_INVOKABLE void showAgain(const QString& key);
    Q_INVOKABLE void resetFilters();
    Q_INVOKABLE void clearRefused();
    // "Custom Size…": asks the section to open the threshold sheet.
    Q_INVOKABLE void editCustomThreshold() { Q_EMIT editThreshold(); }

    // The sheet's starting number, whether typed text can be shown, and showing it.
    Q_INVOKABLE qint64 sheetStart() const;
    Q_INVOKABLE bool sheetCanApply(const QString& typed) const;
    Q_INVOKABLE bool applySheet(const QString& typed);

    // Previews the row's file when it may be previewed; anything else is ignored.
    Q_INVOKABLE void preview(int row);
    Q_INVOKABLE void closePreview();
    // "Open": the desktop opens the previewed file with its usual application.
    Q_INVOKABLE void openPreviewed() const;
    // "Open Enclosing Folder": the desktop opens the folder that holds the row's file.
    Q_INVOKABLE void openFolderOfRow(int row) const;
    // The folder dialog's start, as a URL.
    Q_INVOKABLE QUrl folderPickerStartUrl() const;

    // Opens a file or a folder with the desktop's usual application; tests give their own.
    std::function<void(const std::string&)> openFile;

    // Re-expresses the filter in the shared units when they change.
    void followUnits(ByteUnits units);

Q_SIGNALS:
    void modelChanged();
    void changed();
    void previewChanged();
    void editThreshold();
    // The shown session's phase, apart from `changed`: the finishing pause follows it and feeds
    // `isFinishing` back.
    void phaseChanged();

private:
    ScanSession* session() const;
    // The folders the shown scan could not read that lie in the chosen place and are not hidden.
    std::vector<const InaccessibleItem*> unreadableInScope() const;
    // The chosen folder itself could not be read.
    bool scopeFolderUnreadable() const;
    void watchSession();
    void writeFilter(const LargeFilesFilter& filter);
    static std::optional<std::string> pathOfFolder(const QUrl& folder);

    QPointer<LargeFilesModel> model_;
    bool finishing_ = false;
    FullDiskAccess access_;
    bool accessGranted_ = true;
    QString previewPath_;
    std::string previewFile_; // the previewed file's exact bytes
    QVariantMap previewRow_;
    QMetaObject::Connection sessionConnections_[2];
    std::vector<QMetaObject::Connection> modelConnections_;
};

} // namespace kelvarin
