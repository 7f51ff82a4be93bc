/*
 * Presents a storage breakdown to Qt views as variant lists and strings. Storing a different
 * breakdown emits breakdownChanged; the getters keep no cache and compute from the stored value on
 * each call, so a view has to read them again after that signal. Selections travel the other way,
 * as signals that leave the breakdown untouched.
 */
#include "Features/Overview/BreakdownPresenter.h"

#include "Features/Overview/BreakdownBarLayout.h"
#include "Features/Overview/BreakdownTexts.h"

#include <QVariantMap>

namespace kelvarin {

QString categoryName(BreakdownGroup group) {
    const std::string_view text = name(group);
    // The size is passed because a string_view need not end in a null character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

BreakdownPresenter::BreakdownPresenter(QObject* parent) : QObject(parent) {}

void BreakdownPresenter::setBreakdown(StorageBreakdown breakdown) {
    // An equal breakdown emits nothing, which spares the views a needless refresh.
    if (breakdown == breakdown_)
        return;
    breakdown_ = std::move(breakdown);
    emit breakdownChanged();
}

QVariantList BreakdownPresenter::segments() const {
    QVariantList result;
    for (const auto& segment : BreakdownBarLayout::segments(breakdown_)) {
        QVariantMap entry;
        switch (segment.fill) {
        case BreakdownBarLayout::Fill::group:
            entry[QStringLiteral("fill")] = QStringLiteral("group");
            entry[QStringLiteral("category")] = categoryName(segment.group);
            break;
        case BreakdownBarLayout::Fill::notScanned:
            entry[QStringLiteral("fill")] = QStringLiteral("notScanned");
            // The segment itself carries BreakdownGroup::other here, so the empty category keeps
            // it from being taken for that group.
            entry[QStringLiteral("category")] = QString();
            break;
        case BreakdownBarLayout::Fill::uncounted:
            entry[QStringLiteral("fill")] = QStringLiteral("uncounted");
            entry[QStringLiteral("category")] = QString();
            break;
        }
        // A double holds whole byte counts exactly up to 2^53.
        entry[QStringLiteral("bytes")] = static_cast<double>(segment.bytes);
        result.push_back(entry);
    }
    return result;
}

QVariantList BreakdownPresenter::widths(qreal width) const {
    QVariantList result;
    // The segments are derived again from the same breakdown, so entry i here is the width of
    // entry i in segments().
    for (const double w :
         BreakdownBarLayout::widths(BreakdownBarLayout::segments(breakdown_), breakdown_.scale, width))
        result.push_back(w);
    return result;
}

QString BreakdownPresenter::accessibilityValue() const {
    return BreakdownTexts::barAccessibilityValue(breakdown_);
}

QVariantList BreakdownPresenter::legend() const {
    QVariantList result;
    for (const auto& entry : BreakdownTexts::legendEntries(breakdown_)) {
        QVariantMap map;
        map[QStringLiteral("group")] = entry.group ? categoryName(*entry.group) : QString();
        map[QStringLiteral("title")] = entry.title;
        map[QStringLiteral("size")] = entry.size;
        map[QStringLiteral("isMuted")] = entry.isMuted;
        result.push_back(map);
    }
    return result;
}

QString BreakdownPresenter::largestTitle() const {
    // Calling front() on an empty list is undefined, hence the check.
    return breakdown_.largest.empty() ? QString() : BreakdownTexts::itemTitle(breakdown_.largest.front());
}

void BreakdownPresenter::selectGroup(const QString& group) {
    // Text that does not parse as a group is dropped silently; otherwise the signal carries the
    // caller's string, not the parsed value.
    if (parse<BreakdownGroup>(group.toStdString()))
        emit groupSelected(group);
}

void BreakdownPresenter::selectLargest() {
    emit largestSelected();
}

} // namespace kelvarin
