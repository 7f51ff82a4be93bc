#pragma once

#include "Cleanup/TrashReader.h"
#include "Features/Trash/TrashSource.h"
#include "FileSystemPrimitives/EnumText.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvarin {

enum class TrashEntryRole {
    name,
    bytes,
    isDirectory,
    source,
    sourceTitle,
    tint,
    symbol,
    day,
    selectable,
    checked,
    heldBack
};

template <>
inline constexpr auto enumNames<TrashEntryRole> = nameTable<TrashEntryRole>({
    {TrashEntryRole::name, "name"},
    {TrashEntryRole::bytes, "bytes"},
    {TrashEntryRole::isDirectory, "isDirectory"},
    {TrashEntryRole::source, "source"},
    {TrashEntryRole::sourceTitle, "sourceTitle"},
    {TrashEntryRole::tint, "tint"},
    {TrashEntryRole::symbol, "symbol"},
    {TrashEntryRole::day, "day"},
    {TrashEntryRole::selectable, "selectable"},
    {TrashEntryRole::checked, "checked"},
    {TrashEntryRole::heldBack, "heldBack"},
});

// Rows over a list of Trash entries the model already put in order: each value is made when a
// delegate asks for it, so a list of a hundred thousand entries costs nothing until it is seen.
class TrashEntryList final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Trash model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The pointer also keeps alive the snapshot the entries lie in.
    using Entries = std::shared_ptr<const TrashEntryRefs>;

    // `checked` is the model's set of checked paths, which outlives this list.
    TrashEntryList(const std::unordered_set<std::string>& checked, std::size_t limit, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    const TrashEntry* entry(std::size_t row) const;
    void setEntries(Entries entries);
    // The checked set changed: the check boxes read it again.
    void checkedChanged();

signals:
    void countChanged();

private:
    const std::unordered_set<std::string>& checked_;
    std::size_t limit_;
    Entries entries_;
};

} // namespace kelvarin
