/*
 * Turns the model's filter and order into texts, check marks and entry lists for the toolbar
 * menus, and turns a chosen entry back into a filter or order. Each choice copies the model's
 * current value, alters its own part and hands the copy back, so what the other menus set is kept.
 * The model's filterChanged and orderChanged return as `changed`, on which the views read the
 * values again. Entries are chosen by position, so a list and its choose method must walk the same
 * array or presets in the same order.
 */
#include "Features/Explorer/ExplorerMenus.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/Texts.h"

#include <QVariantMap>

#include <array>

namespace kelvarin {

namespace {

// kindEntries lists in this order and toggleKind indexes into it, so index 2 means document in
// both.
constexpr std::array kinds{LargeFileKind::video,   LargeFileKind::image,     LargeFileKind::document,
                           LargeFileKind::archive, LargeFileKind::installer, LargeFileKind::backup,
                           LargeFileKind::package, LargeFileKind::other};
constexpr std::array keys{ExplorerOrder::Key::size, ExplorerOrder::Key::name, ExplorerOrder::Key::modified,
                          ExplorerOrder::Key::files};

// The sign is tested before the cast: -1 turned into std::size_t would become the largest value.
// An index equal to `count` is refused.
bool inRange(int index, std::size_t count) {
    return index >= 0 && std::size_t(index) < count;
}

} // namespace

ExplorerMenus::ExplorerMenus(QObject* parent) : QObject(parent), units_(ByteUnitsStore::shared().value()) {
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this,
            [this] { setUnits(ByteUnitsStore::shared().value()); });
}

void ExplorerMenus::setModel(ExplorerModel* model) {
    if (model == model_)
        return;
    // Without this a replaced model that lives on would keep raising `changed` here.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    model_ = model;
    if (model) {
        connections_.push_back(connect(model, &ExplorerModel::filterChanged, this, &ExplorerMenus::changed));
        connections_.push_back(connect(model, &ExplorerModel::orderChanged, this, &ExplorerMenus::changed));
    }
    // Both are needed: modelChanged covers only the pointer, while the other properties notify
    // through `changed`.
    Q_EMIT modelChanged();
    Q_EMIT changed();
}

// Only the presets follow the units; the filter keeps its bounds. A size chosen under the old
// units is then checked only if a new preset has the same two bounds.
void ExplorerMenus::setUnits(ByteUnits units) {
    if (units == units_)
        return;
    units_ = units;
    Q_EMIT changed();
}

// ---- Kind ----

QString ExplorerMenus::kindValue() const {
    return ExplorerFormat::kindsValue(model_ ? model_->currentFilter().kinds : std::set<LargeFileKind>{});
}

bool ExplorerMenus::kindActive() const {
    return model_ && !model_->currentFilter().kinds.empty();
}

QVariantList ExplorerMenus::kindEntries() const {
    QVariantList entries;
    for (const LargeFileKind kind : kinds)
        entries.append(QVariantMap{{"title", ExplorerFormat::kindTitle(kind)},
                                   {"symbol", ExplorerFormat::kindSymbol(kind)},
                                   {"isChecked", model_ && model_->currentFilter().kinds.contains(kind)}});
    return entries;
}

void ExplorerMenus::chooseAllKinds() {
    if (!model_)
        return;
    ExplorerFilter filter = model_->currentFilter();
    filter.kinds.clear();
    model_->applyFilter(std::move(filter));
}

void ExplorerMenus::toggleKind(int index) {
    if (!model_ || !inRange(index, kinds.size()))
        return;
    ExplorerFilter filter = model_->currentFilter();
    const LargeFileKind kind = kinds[std::size_t(index)];
    // erase returns how many it removed, so 0 means the kind was absent and is added. From {video,
    // image}, toggling video leaves {image}; toggling image next leaves the empty set, which
    // kindActive reports as inactive.
    if (!filter.kinds.erase(kind))
        filter.kinds.insert(kind);
    model_->applyFilter(std::move(filter));
}

// ---- Size ----

QString ExplorerMenus::sizeValue() const {
    if (!model_)
        return ExplorerFormat::sizeTitle(std::nullopt, std::nullopt);
    return ExplorerFormat::sizeTitle(model_->currentFilter().minimumSize,
                                     model_->currentFilter().maximumSize);
}

bool ExplorerMenus::sizeActive() const {
    return model_ && (model_->currentFilter().minimumSize || model_->currentFilter().maximumSize);
}

QVariantList ExplorerMenus::sizeEntries() const {
    QVariantList entries;
    for (const ExplorerFormat::SizeBounds& preset : ExplorerFormat::sizePresets(units_)) {
        // Both bounds must match, and an unset bound matches only an unset one, so a range that is
        // no preset leaves the menu without a check mark.
        const bool checked = model_ && model_->currentFilter().minimumSize == preset.minimum &&
                             model_->currentFilter().maximumSize == preset.maximum;
        entries.append(QVariantMap{{"title", ExplorerFormat::sizeTitle(preset.minimum, preset.maximum)},
                                   {"isChecked", checked}});
    }
    return entries;
}

void ExplorerMenus::chooseSize(int index) {
    const auto presets = ExplorerFormat::sizePresets(units_);
    if (!model_ || !inRange(index, presets.size()))
        return;
    const ExplorerFormat::SizeBounds& preset = presets[std::size_t(index)];
    ExplorerFilter filter = model_->currentFilter();
    filter.minimumSize = preset.minimum;
    model_->applyFilter(filter);
    // Read again so that the second change builds on what the model holds after the first. The
    // first call asks for the new minimum together with the old maximum.
    filter = model_->currentFilter();
    filter.maximumSize = preset.maximum;
    model_->applyFilter(std::move(filter));
}

// ---- Modified ----

QString ExplorerMenus::modifiedValue() const {
    return ExplorerFormat::modifiedTitle(model_ ? model_->currentFilter().modified
                                                : ExplorerFilter::Modified{});
}

bool ExplorerMenus::modifiedActive() const {
    return model_ && model_->currentFilter().modified.kind != ExplorerFilter::Modified::Case::any;
}

QVariantList ExplorerMenus::modifiedEntries() const {
    QVariantList entries;
    for (const ExplorerFilter::Modified& choice : ExplorerFilter::Modified::presets())
        entries.append(QVariantMap{{"title", ExplorerFormat::modifiedTitle(choice)},
                                   {"isChecked", model_ && model_->currentFilter().modified == choice}});
    return entries;
}

void ExplorerMenus::chooseModified(int index) {
    const auto& choices = ExplorerFilter::Modified::presets();
    if (!model_ || !inRange(index, choices.size()))
        return;
    ExplorerFilter filter = model_->currentFilter();
    filter.modified = choices[std::size_t(index)];
    model_->applyFilter(std::move(filter));
}

// ---- Sort ----

QString ExplorerMenus::sortValue() const {
    return ExplorerFormat::orderValue(model_ ? model_->currentOrder() : ExplorerOrder{});
}

QVariantList ExplorerMenus::sortKeyEntries() const {
    QVariantList entries;
    for (const ExplorerOrder::Key key : keys)
        entries.append(QVariantMap{{"title", ExplorerFormat::orderTitle(key)},
                                   {"isChecked", model_ && model_->currentOrder().key == key}});
    return entries;
}

QVariantList ExplorerMenus::sortDirectionEntries() const {
    // Without a model `ascending` is false and the descending entry tests the model as well, so
    // neither is checked.
    const bool ascending = model_ && model_->currentOrder().ascending;
    return {QVariantMap{{"title", Texts::text("Descending")}, {"isChecked", model_ && !ascending}},
            QVariantMap{{"title", Texts::text("Ascending")}, {"isChecked", ascending}}};
}

void ExplorerMenus::chooseSortKey(int index) {
    if (!model_ || !inRange(index, keys.size()))
        return;
    // Starting from the current order keeps the direction: from name ascending, choosing size
    // gives size ascending.
    ExplorerOrder order = model_->currentOrder();
    order.key = keys[std::size_t(index)];
    model_->setOrder(order);
}

void ExplorerMenus::chooseAscending(bool ascending) {
    if (!model_)
        return;
    ExplorerOrder order = model_->currentOrder();
    order.ascending = ascending;
    model_->setOrder(order);
}

} // namespace kelvarin
