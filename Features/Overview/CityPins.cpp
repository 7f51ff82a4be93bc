/*
 * Builds the rows of the place pins drawn over the city. Signals from the scene and the session
 * lead to refresh, which places the labels left by the spacing step and takes their texts from a
 * cache keyed by district. A signal that can change what the texts say goes through forget, which
 * empties the cache first; moved labels skip that step.
 */
#include "Features/Overview/CityPins.h"

#include "Features/HUD/FileIconProvider.h"
#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Overview/OverviewTexts.h"
#include "Features/Overview/TreeHolds.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Visualization/CityOverlays.h"

namespace kelvarin {

CityPins::CityPins(QObject* parent) : CityLayer(parent), pins_(RowListModel::of<CityPinRole>(this)) {
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, [this] {
        // The cached size lines are already formatted in the old unit, so they go before the rows
        // are rebuilt.
        texts_.clear();
        refresh();
    });
}

CityLayer::Connections CityPins::watch(CityScene& scene) {
    return {connect(&scene, &CityScene::labelsChanged, this, &CityPins::refresh),
            connect(&scene, &CityScene::cityChanged, this, &CityPins::forget)};
}

CityLayer::Connections CityPins::watch(ScanSession& session) {
    return {connect(&session, &ScanSession::phaseChanged, this, &CityPins::forget),
            connect(&session, &ScanSession::resultChanged, this, &CityPins::forget),
            connect(&session, &ScanSession::previewChanged, this, &CityPins::forget)};
}

void CityPins::followModel(const OverviewModel& model) {
    // No redraw is needed here: CityLayer::follow calls show next, which reaches refresh through
    // forget.
    const bool shown = !model.lens().has_value();
    if (shown == isShown_)
        return;
    isShown_ = shown;
    Q_EMIT shownChanged();
}

void CityPins::fly(int district) {
    if (CityScene* s = scene())
        s->focusDistrict(district);
}

QString CityPins::sizeLine(std::int64_t size, bool isCounting) {
    const QString bytes = SizeTexts::formatBytes(size);
    // Qualified in full because the nested struct Texts hides the other Texts inside this class.
    return isCounting ? kelvarin::Texts::filled("Counting %@", bytes) : bytes;
}

void CityPins::forget() {
    texts_.clear();
    refresh();
}

const CityPins::Texts& CityPins::textsOf(const CityLabel& label) {
    // An entry is reused only while node, size and category all match, so a size that grows during
    // a scan gets new texts under the same id. The returned reference points into a std::map and
    // survives later insertions until the cache is cleared.
    const auto found = texts_.find(label.id);
    if (found != texts_.end() && found->second.node == label.node && found->second.size == label.size &&
        found->second.category == label.category)
        return found->second;
    Texts texts{.node = label.node, .size = label.size, .category = label.category};
    const ScanSession* s = session();
    // Until the city of a new result is installed, the labels name nodes of the tree it replaced.
    if (s && (!s->result() || treeHolds(s->result()->tree, label.node))) {
        // The exact bytes: the tree's raw path, or the preview's names as they were read.
        const auto& result = s->result();
        const std::string path = result ? result->tree.rawPath(label.node) : s->path(label.node);
        texts.name = BreakdownTexts::displayText(s->name(label.node));
        texts.path = QByteArray::fromStdString(path);
        texts.sizeLine = sizeLine(label.size, s->phase() == ScanSession::Phase::scanning);
        if (path.ends_with(".app"))
            texts.appIcon = FileIconProvider::fileSource(path);
    } else {
        // The node cannot be looked up here, so name and path stay empty and the size is never
        // shown as counting.
        texts.sizeLine = sizeLine(label.size, false);
    }
    texts.categoryKey = OverviewTexts::categoryKey(label.category);
    texts.symbol = OverviewTexts::categorySymbol(label.category);
    return texts_.insert_or_assign(label.id, std::move(texts)).first->second;
}

void CityPins::refresh() {
    std::vector<RowListModel::Row> rows;
    if (scene() && isShown_ && hasArea()) {
        // Label positions are fractions of the layer: x 0.25 at a width of 800 gives 200. Taking
        // pinLift off y raises the pin above its point.
        for (const CityLabel& label : CityOverlays::spacedLabels(scene()->labels(), width(), height())) {
            const Texts& texts = textsOf(label);
            rows.push_back(
                {QString::number(label.id),
                 {QVariant::fromValue(static_cast<qint64>(label.id)), width() * double(label.position.x),
                  height() * double(label.position.y) - CityOverlays::pinLift, texts.name, texts.path,
                  texts.sizeLine, texts.categoryKey, texts.symbol, texts.appIcon}});
        }
    }
    // Also runs with an empty list when the pins are hidden or the layer has no area, which
    // removes the old ones.
    pins_->setRows(std::move(rows));
}

} // namespace kelvarin
