/*
 * Derives the texts and flags of the Explorer's header and banner from the model and from the scan
 * session its scope points to. The values are computed at each read and not stored here, so
 * correctness rests on `changed` being emitted whenever a source moves. `setModel` connects the
 * signals of the model and its scope, and `watchSession` moves the session's connections along
 * when another session comes into view.
 */
#include "Features/Explorer/ExplorerHeaderValues.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Explorer/ExplorerLineList.h"
#include "Features/Explorer/ExplorerModel.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/ScanSessions/UnreadableFolders.h"

namespace kelvarin {

ExplorerHeaderValues::ExplorerHeaderValues(QObject* parent) : QObject(parent) {}

// The old connections go first, so a replaced model can no longer trigger `changed`. `model_` must
// be set before `watchSession` runs, because `session` reads it.
void ExplorerHeaderValues::setModel(ExplorerModel* model) {
    if (model == model_)
        return;
    for (const auto& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    model_ = model;
    if (model) {
        for (const auto signal : {&ExplorerModel::headerFactsChanged, &ExplorerModel::searchChanged,
                                  &ExplorerModel::treeStateChanged, &ExplorerModel::linesChanged})
            modelConnections_.push_back(connect(model, signal, this, &ExplorerHeaderValues::changed));
        // These signals can mean that another session is shown, so they go through `watchSession`,
        // which emits `changed` itself.
        modelConnections_.push_back(
            connect(model, &ExplorerModel::shownChanged, this, &ExplorerHeaderValues::watchSession));
        ExplorerScopeModel* scope = model->scopeObject();
        for (const auto signal : {&ExplorerScopeModel::scopeChanged, &ExplorerScopeModel::unscannedChanged})
            modelConnections_.push_back(connect(scope, signal, this, &ExplorerHeaderValues::watchSession));
    }
    watchSession();
    Q_EMIT modelChanged();
}

// Gives a borrowed pointer, null without a model or without a session in its scope.
ScanSession* ExplorerHeaderValues::session() const {
    return model_ ? model_->scopeModel().session().get() : nullptr;
}

void ExplorerHeaderValues::watchSession() {
    ScanSession* current = session();
    // `watched_` is a QPointer and turns null when the session is destroyed, so a new session at
    // the same address is not mistaken for the old one.
    if (current != watched_) {
        for (const auto& connection : sessionConnections_)
            disconnect(connection);
        sessionConnections_.clear();
        watched_ = current;
        if (current)
            for (const auto signal :
                 {&ScanSession::resultChanged, &ScanSession::disconnectedChanged, &ScanSession::phaseChanged})
                sessionConnections_.push_back(connect(current, signal, this, &ExplorerHeaderValues::changed));
    }
    // Announced even when the session stayed the same, since the scope's title or the shown root
    // may have changed.
    Q_EMIT changed();
}

// Tests that a figure exists, not its value, so a figure of 0 still shows.
bool ExplorerHeaderValues::showsNotScanned() const {
    return model_ && model_->headerFacts() && model_->headerFacts()->notScanned;
}

QString ExplorerHeaderValues::notScannedValue() const {
    if (!showsNotScanned())
        return {};
    // `showsNotScanned` has confirmed the model, the facts and the figure, which makes the
    // dereferences here and below valid.
    const ExplorerHeaderFacts& facts = *model_->headerFacts();
    return UnreadableFolders::notScannedValue(*facts.notScanned, facts.deniedCount);
}

bool ExplorerHeaderValues::notScannedLocked() const {
    return showsNotScanned() && model_->headerFacts()->deniedCount >= 1;
}

bool ExplorerHeaderValues::canOpenUnreadable() const {
    const ScanSession* current = session();
    return current && current->result() && !current->result()->inaccessible.empty();
}

QVariantMap ExplorerHeaderValues::unreadable() const {
    const ScanSession* current = session();
    return current ? UnreadableFolders::values(*current) : QVariantMap{};
}

QString ExplorerHeaderValues::searchTitle() const {
    return model_ ? ExplorerFormat::searchTitle(model_->scopeModel().titleText()) : QString();
}

// Empty while a search runs, so a count from unfinished results is not shown. Afterwards the
// number of nodes held is set against the total, which may be larger.
QString ExplorerHeaderValues::searchCount() const {
    if (!model_ || !model_->search() || model_->search()->isRunning)
        return {};
    const auto& result = model_->search()->result;
    return ExplorerFormat::searchCountText(std::int64_t(result.nodes.size()), result.total);
}

QString ExplorerHeaderValues::bannerMessage() const {
    const auto banner = model_ ? model_->banner() : std::nullopt;
    return banner ? ExplorerFormat::bannerMessage(*banner) : QString();
}

QVariantMap ExplorerHeaderValues::disconnected() const {
    // A session implies a model, so `model_` is used below without a check of its own.
    const ScanSession* current = session();
    if (!current)
        return {};
    using Phase = ScanSession::Phase;
    // The disk is named, as the scan set names it, not the folder the scope shows on it.
    return {{"name", QString::fromStdString(model_->scopeModel().sessions().displayName(*current))},
            {"ejectedAt", current->disconnectedAtTime()},
            {"hasEjectedAt", current->disconnectedAt().has_value()},
            {"showsResult", current->phase() != Phase::idle},
            {"isPartial",
             current->phase() == Phase::stopped || (current->result() && current->result()->isPartial)}};
}

} // namespace kelvarin
