#pragma once

#include "Features/LargeFiles/LargeFileRows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

// The rows of the Large Files list for QML. Replaced whole by the model; rows that keep their
// places only announce what changed, so the list keeps its scroll position while facts arrive.
class LargeFilesRowList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by LargeFilesModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        pathRole = Qt::UserRole + 1,
        nameRole,
        allocatedRole,
        logicalRole,
        modifiedRole,
        kindRole,
        symbolRole,
        statusRole,
        statusDetailRole,
        lastOpenedRole,
        mayFreeLessRole,
        checkedRole,
        hasNodeRole,
        isPackageRole,
        ownerRole,
        inDownloadsRole,
        previewableRole,
        placeRole,
        tintRole,
    };
    Q_ENUM(Role)

    explicit LargeFilesRowList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<LargeFileRow>& rows() const { return rows_; }
    // `rows` point into `report`, which the list keeps while it shows them.
    void setRows(std::shared_ptr<const LargeFilesReport> report, std::vector<LargeFileRow> rows,
                 const std::set<std::string>& checked);
    // The home folder the rows' places are told against.
    void setHome(std::string home) { home_ = std::move(home); }
    void setChecked(const std::set<std::string>& checked);

Q_SIGNALS:
    void countChanged();

private:
    std::shared_ptr<const LargeFilesReport> report_;
    std::vector<LargeFileRow> rows_;
    std::vector<bool> checked_;
    std::string home_;
};

} // namespace kelvarin
