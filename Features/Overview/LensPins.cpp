/*
 * Turns the scene's mark labels into rows of pins for one lens. Each refresh places the labels,
 * fetches their texts, matches the pins to slots and hands the finished rows to the model in one
 * go. Texts are cached by node, so whatever changes their wording goes through forget(), which
 * empties the cache and then refreshes, while a change of the labels alone only refreshes. The
 * slots and the model's rows share their indices, and the previous rows are the starting point of
 * the next ones.
 */
#include "Features/Overview/LensPins.h"

#include "Features/Overview/OverviewModel.h"
#include "Features/Overview/PinPlacement.h"
#include "Features/Overview/ReportTexts.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"
#include "Visualization/CityScene.h"

namespace kelvarin {

LensPins::LensPins(QObject* parent) : CityLayer(parent), pins_(RowListModel::of<LensPinRole>(this)) {
    // A new model brings its own report signal, so the subscription has to move with it. The
    // cached texts contain formatted sizes, hence the second connection to the byte unit setting.
    connect(this, &CityLayer::modelChanged, this, &LensPins::followReports);
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, &LensPins::forget);
}

void LensPins::setLens(OverviewLens lens) {
    if (lens == lens_)
        return;
    // Stored before followModel(), which compares the model's lens with this field. The cache is
    // keyed by node alone, so without the forget() below the new lens would show the old lens's
    // texts.
    lens_ = lens;
    if (const OverviewModel* m = model())
        followModel(*m);
    forget();
    Q_EMIT lensChanged();
}

void LensPins::setLensName(const QString& name) {
    // A name that is no lens leaves the current one in place.
    if (const auto parsed = parse<OverviewLens>(name.toStdString()))
        setLens(*parsed);
}

CityLayer::Connections LensPins::watch(CityScene& scene) {
    return {connect(&scene, &CityScene::markLabelsChanged, this, &LensPins::refresh),
            connect(&scene, &CityScene::cityChanged, this, &LensPins::forget)};
}

void LensPins::followModel(const OverviewModel& model) {
    const bool shown = model.lens() == lens_;
    if (shown == isShown_)
        return;
    isShown_ = shown;
    Q_EMIT shownChanged();
}

void LensPins::followReports() {
    // Drops the previous model's connection first, so its reports no longer clear the texts. On
    // the first call the handle is still empty and disconnecting it does nothing.
    disconnect(reportsConnection_);
    if (OverviewModel* m = model())
        reportsConnection_ = connect(m, &OverviewModel::reportsChanged, this, &LensPins::forget);
}

void LensPins::forget() {
    texts_.clear();
    summaries_.reset();
    refresh();
}

std::optional<LensPins::Texts> LensPins::textsOf(const CityMarkLabel& label) const {
    // A cached text counts only while the label keeps its size, as the text may spell that size
    // out. A cached "no pin" holds at any size until forget().
    if (const auto found = texts_.find(label.node);
        found != texts_.end() && (!found->second || found->second->size == label.size))
        return found->second;
    std::optional<Texts> texts;
    const OverviewModel* m = model();
    if (lens_ == OverviewLens::reclaim) {
        texts = Texts{.size = label.size, .sizeText = SizeTexts::formatBytes(label.size)};
        // The size stands in as help until a group's summary replaces it below; without a model it
        // stays.
        texts->help = texts->sizeText;
        if (m && !summaries_) {
            // Each label place says its group's summary; the first group, in report order, wins.
            summaries_.emplace();
            for (const auto& group : m->shownReclaim().groups) {
                const QString summary = ReportTexts::groupSummary(group);
                for (const auto& place : group.labelPlaces())
                    summaries_->try_emplace(place.first, summary);
            }
        }
        if (summaries_)
            if (const auto found = summaries_->find(label.node); found != summaries_->end())
                texts->help = found->second;
    } else if (m) {
        const SystemDataReport& shown = m->shownSystemData();
        const auto kind = shown.labelNodes.find(label.node);
        if (const auto* part = kind == shown.labelNodes.end() ? nullptr : shown.part(kind->second))
            texts = Texts{.size = label.size,
                          .help = ReportTexts::summary(*part),
                          .kind = nameText(part->kind),
                          .title = ReportTexts::kindTitle(part->kind),
                          .value = ReportTexts::valueText(*part)};
    }
    // An empty result is stored too, so a label without a part is not looked up again on each
    // refresh.
    return texts_.insert_or_assign(label.node, std::move(texts)).first->second;
}

void LensPins::refresh() {
    // Clearing the slots along with the rows keeps their indices in step; the next pins start
    // again from slot 0.
    if (!scene() || !isShown_ || !hasArea()) {
        slots_.clear();
        pins_->setRows({});
        return;
    }
    struct Shown {
        PlacedPin<CityMarkLabel> pin;
        Texts texts;
        std::optional<std::size_t> slot;
    };
    std::vector<Shown> shown;
    std::unordered_map<NodeID, std::size_t> shownAt;
    for (auto& pin : placePins(scene()->markLabels(), width(), height(), pinWidth(lens_), pinHeight(lens_)))
        if (auto texts = textsOf(pin.label)) {
            // Records the index the pin is about to get, so this must precede the push_back.
            shownAt.emplace(pin.label.node, shown.size());
            shown.push_back({std::move(pin), std::move(*texts), std::nullopt});
        }
    // Pins still placed keep their slots; the other slots are free for the new pins, in order.
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        const auto found = slots_[s] ? shownAt.find(*slots_[s]) : shownAt.end();
        if (found == shownAt.end())
            slots_[s].reset();
        else
            shown[found->second].slot = s;
    }
    // With slots A, B, C, when B goes and D and E arrive, D takes slot 1 and E is added as slot 3.
    // The index never has to move back, since every slot before it is already taken.
    std::size_t nextFree = 0;
    for (Shown& pin : shown) {
        if (pin.slot)
            continue;
        while (nextFree < slots_.size() && slots_[nextFree])
            ++nextFree;
        if (nextFree == slots_.size())
            slots_.emplace_back();
        slots_[nextFree] = pin.pin.label.node;
        pin.slot = nextFree;
    }

    const std::vector<RowListModel::Row>& was = pins_->rows();
    // There are never fewer slots than old rows, because slots are only emptied here, not removed.
    // The slot number is the row's key, so a row stays the same one when its node changes.
    std::vector<RowListModel::Row> rows(slots_.size());
    for (std::size_t s = 0; s < rows.size(); ++s) {
        rows[s].key = QString::number(s);
        // A hidden slot keeps what it showed, so nothing in it is laid out again.
        if (s < was.size())
            rows[s].values = was[s].values;
        else
            rows[s].values = QList<QVariant>(qsizetype(enumNames<LensPinRole>.size()));
        // Every row starts hidden; the loop below shows those that have a pin.
        rows[s].values[static_cast<int>(LensPinRole::shown)] = false;
    }
    for (const Shown& pin : shown) {
        const std::size_t s = *pin.slot;
        QVariantList& values = rows[s].values;
        const auto value = [&values](LensPinRole role) -> QVariant& {
            return values[static_cast<int>(role)];
        };
        const double x = width() * double(pin.pin.label.position.x);
        // For a reclaim label at 300 with lift 18, the pin's centre is 300 - (18 + 22) / 2 - 2 =
        // 278.
        const double y = centreY(lens_, height() * double(pin.pin.label.position.y), pin.pin.lift);
        // The same pin moved by less than a pixel stays where it stands.
        const bool same =
            s < was.size() && value(LensPinRole::node) == QVariant::fromValue(qint64(pin.pin.label.node.raw));
        // Compares with the position last written, not the last one computed, so small steps add
        // up: from 100, a move to 100.6 is held back, and a further one to 101.2 is written. The
        // node has to be compared before it is overwritten below.
        if (!same || std::abs(value(LensPinRole::x).toDouble() - x) >= 1 ||
            std::abs(value(LensPinRole::y).toDouble() - y) >= 1) {
            value(LensPinRole::x) = x;
            value(LensPinRole::y) = y;
        }
        const bool safe = pin.pin.label.mark == CityMark::solid;
        value(LensPinRole::node) = QVariant::fromValue(static_cast<qint64>(pin.pin.label.node.raw));
        value(LensPinRole::lift) = pin.pin.lift;
        value(LensPinRole::size) = pin.texts.sizeText;
        value(LensPinRole::tier) = lens_ == OverviewLens::reclaim
                                       ? (safe ? QStringLiteral("safe") : QStringLiteral("check"))
                                       : QString();
        value(LensPinRole::help) = pin.texts.help;
        value(LensPinRole::kind) = pin.texts.kind;
        value(LensPinRole::title) = pin.texts.title;
        value(LensPinRole::value) = pin.texts.value;
        value(LensPinRole::shown) = true;
    }
    // Comes last, since the old rows are read by reference up to here.
    pins_->setRows(std::move(rows));
}

} // namespace kelvarin
