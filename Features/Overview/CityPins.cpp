#include "Features/Overview/CityPins.h"

#include "Features/Overview/BreakdownTexts.h"
#include "Features/Overview/FileIconProvider.h"
#include "Features/Overview/OverviewModel.h"
#include "Features/Overview/OverviewTexts.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Visualization/CityOverlays.h"

namespace kelvarin {

CityPins::CityPins(QObject* parent) : QObject(parent), pins_(RowListModel::of<CityPinRole>(this)) {
    connect(&ByteUnitsStore::shared(), &ByteUnitsStore::valueChanged, this, [this] {
        texts_.clear();
        refresh();
    });
}

void CityPins::setModel(OverviewModel* model) {
    if (model == model_)
        return;
    for (auto& connection : modelConnections_)
        disconnect(connection);
    model_ = model;
    if (model_) {
        modelConnections_[0] =
            connect(&model_->sessions(), &ScanSessions::selectedChanged, this, &CityPins::follow);
        modelConnections_[1] = connect(model_, &OverviewModel::lensChanged, this, &CityPins::follow);
    }
    follow();
    Q_EMIT modelChanged();
}

void CityPins::follow() {
    if (!model_)
        return show(nullptr, nullptr);
    const bool shown = !model_->lens().has_value();
    if (shown != isShown_) {
        isShown_ = shown;
        Q_EMIT shownChanged();
    }
    show(model_->scene(), model_->sessions().selected().get());
}

void CityPins::show(CityScene* scene, ScanSession* session) {
    if (scene != scene_) {
        for (auto& connection : sceneConnections_)
            disconnect(connection);
        scene_ = scene;
        if (scene_) {
            sceneConnections_[0] = connect(scene_, &CityScene::labelsChanged, this, &CityPins::refresh);
            sceneConnections_[1] = connect(scene_, &CityScene::cityChanged, this, &CityPins::forget);
        }
    }
    if (session != session_) {
        for (auto& connection : sessionConnections_)
            disconnect(connection);
        session_ = session;
        if (session_) {
            sessionConnections_[0] = connect(session_, &ScanSession::phaseChanged, this, &CityPins::forget);
            sessionConnections_[1] = connect(session_, &ScanSession::resultChanged, this, &CityPins::forget);
            sessionConnections_[2] = connect(session_, &ScanSession::previewChanged, this, &CityPins::forget);
        }
    }
    forget();
}

void CityPins::setWidth(double width) {
    if (width == width_)
        return;
    width_ = width;
    refresh();
    Q_EMIT sizeChanged();
}

void CityPins::setHeight(double height) {
    if (height == height_)
        return;
    height_ = height;
    refresh();
    Q_EMIT sizeChanged();
}

void CityPins::fly(int district) {
    if (scene_)
        scene_->focusDistrict(district);
}

QString CityPins::sizeLine(std::int64_t size, bool isCounting) {
    const QString bytes = SizeTexts::formatBytes(size);
    return isCounting ? kelvarin::Texts::filled("Counting %@", bytes) : bytes;
}

void CityPins::forget() {
    texts_.clear();
    refresh();
}

const CityPins::Texts& CityPins::textsOf(const CityLabel& label) {
    const auto found = texts_.find(label.id);
    if (found != texts_.end())
        return found->second;
    Texts texts;
    if (session_) {
        // The exact bytes: the tree's raw path, or the preview's names as they were read.
        const auto& result = session_->result();
        const std::string path = result ? result->tree.rawPath(label.node) : session_->path(label.node);
        texts.name = BreakdownTexts::displayText(session_->name(label.node));
        texts.path = QByteArray::fromStdString(path);
        texts.sizeLine = sizeLine(label.size, session_->phase() == ScanSession::Phase::scanning);
        if (path.ends_with(".app"))
            texts.appIcon = FileIconProvider::fileSource(path);
    } else {
        texts.sizeLine = sizeLine(label.size, false);
    }
    texts.categoryKey = OverviewTexts::categoryKey(label.category);
    texts.symbol = OverviewTexts::categorySymbol(label.category);
    return texts_.emplace(label.id, std::move(texts)).first->second;
}

void CityPins::refresh() {
    std::vector<RowListModel::Row> rows;
    if (scene_ && isShown_ && width_ > 0 && height_ > 0) {
        for (const CityLabel& label : CityOverlays::spacedLabels(scene_->labels(), width_, height_)) {
            const Texts& texts = textsOf(label);
            rows.push_back(
                {QString::number(label.id),
                 {QVariant::fromValue(static_cast<qint64>(label.id)), width_ * double(label.position.x),
                  height_ * double(label.position.y) - CityOverlays::pinLift, texts.name, texts.path,
                  texts.sizeLine, texts.categoryKey, texts.symbol, texts.appIcon}});
        }
    }
    pins_->setRows(std::move(rows));
}

} // namespace kelvarin
