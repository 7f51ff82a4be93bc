#pragma once

#include "Features/Overview/OverviewPlace.h"
#include "Features/Overview/StorageBreakdown.h"

#include <QLocale>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin::OverviewPresentation {

// One row of a breakdown card: its texts, icon and go button. `canFly` only picks the help text.
QVariantMap itemRow(const BreakdownItem& item, bool canFly);

// The open breakdown card as its view draws it: header, facts, notes, rows, remainder, link and
// the "Scanned …" caption.
QVariantMap cardMap(const BreakdownCardContent& content, const StorageBreakdown& breakdown, bool isSorting,
                    const std::optional<std::string>& volumeName,
                    const std::function<bool(const BreakdownItem&)>& canFly,
                    std::chrono::system_clock::time_point now, const QLocale& locale = QLocale());

// A place as the place card and the list draw it; `isPresent` false when there is none.
QVariantMap placeMap(const std::optional<OverviewPlace>& place, const QLocale& locale = QLocale());

} // namespace kelvarin::OverviewPresentation
