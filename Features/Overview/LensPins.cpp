#include "Features/Overview/LensPins.h"

#include "Features/Overview/OverviewModel.h"
#include "Features/Overview/PinPlacement.h"
#include "Features/Overview/ReportTexts.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"
#include "Visualization/CityScene.h"

namespace kelvarin {

LensPins::LensPins(QObject* parent) : CityLayer(parent), pins_(RowListModel::of<LensPinRole>(this)) {
    connect(this, &CityLayer::modelChanged, this, &LensPins::followReports);
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, &LensPins::forget);
}

void LensPins::setLens(OverviewLens lens) {
    if (lens == lens_)
        return;
    lens_ = lens;
    if (const OverviewModel* m = model())
        followModel(*m);
    forget();
    Q_EMIT lensChanged();
}

void LensPins::setLensName(const QString& name) {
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
    if (const auto found = texts_.find(label.node);
        found != texts_.end() && (!found->second || found->second->size == label.size))
        return found->second;
    std::optional<Texts> texts;
    const OverviewModel* m = model();
    if (lens_ == OverviewLens::reclaim) {
        texts = Texts{.size = label.size, .sizeText = SizeTexts::formatBytes(label.size)};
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
    return texts_.insert_or_assign(label.node, std::move(texts)).first->second;
}

void LensPins::refresh() {
    std::vector<RowListModel::Row> rows;
    if (scene() && isShown_ && hasArea()) {
        for (const auto& pin :
             placePins(scene()->markLabels(), width(), height(), pinWidth(lens_), pinHeight(lens_))) {
            const auto texts = textsOf(pin.label);
            if (!texts)
                continue;
            const bool safe = pin.label.mark == CityMark::solid;
            rows.push_back(
                {QString::number(pin.label.node.raw),
                 {QVariant::fromValue(static_cast<qint64>(pin.label.node.raw)),
                  width() * double(pin.label.position.x),
                  centreY(lens_, height() * double(pin.label.position.y), pin.lift), pin.lift,
                  texts->sizeText,
                  lens_ == OverviewLens::reclaim ? (safe ? QStringLiteral("safe") : QStringLiteral("check"))
                                                 : QString(),
                  texts->help, texts->kind, texts->title, texts->value}});
        }
    }
    pins_->setRows(std::move(rows));
}

} // namespace kelvarin
