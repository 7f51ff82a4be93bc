/*
 * Turns the list of installed apps into the rows to show, and counts them per filter. Both rows
 * and count drop moved apps and ask passes about the filter, with the running state worked out
 * from the same guard set; rows then also searches and sorts. Nothing is kept between calls, and
 * the rows point into the caller's apps and footprints, so those must outlive them.
 */
#include "Features/Applications/ApplicationsRows.h"

#include "Rules/NameCollation.h"

#include <QChar>

#include <algorithm>

namespace kelvarin {

namespace ApplicationsRows {

namespace {

// Separator_Space also takes in the no-break space and other Unicode spaces, not just the ASCII
// one.
bool isTrimmed(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The running guards name an app by its ID, an AppImage by its own file.
bool running(const InstalledApp& app, const std::set<std::string>& runningIDs) {
    return app.bundleID ? runningIDs.contains(*app.bundleID) : runningIDs.contains(app.path);
}

// `query` is expected trimmed and not empty: an empty one would be found in any name. An absent ID
// or developer simply doesn't match.
bool matches(const InstalledApp& app, const QString& query) {
    const auto has = [&](const std::string& text) {
        return QString::fromUtf8(text.data(), qsizetype(text.size())).contains(query, Qt::CaseInsensitive);
    };
    return has(app.name) || (app.bundleID && has(*app.bundleID)) ||
           (app.signature.developer && has(*app.signature.developer));
}

} // namespace

QString trimmedQuery(const QString& search) {
    qsizetype start = 0, end = search.size();
    while (start < end && isTrimmed(search[start]))
        ++start;
    while (end > start && isTrimmed(search[end - 1]))
        --end;
    // A search of blanks only ends with start equal to end and gives an empty string, which rows
    // treats as no search.
    return search.mid(start, end - start);
}

bool passes(const InstalledApp& app, bool isRunning, ApplicationsFilter filter) {
    using Source = InstalledApp::Source;
    switch (filter) {
    case ApplicationsFilter::all:
        return true;
    case ApplicationsFilter::running:
        return isRunning;
    case ApplicationsFilter::applications:
        // Dropped apps have no filter of their own and are shown with the applications.
        return app.source == Source::applications || app.source == Source::dropped;
    case ApplicationsFilter::user:
        return app.source == Source::user;
    case ApplicationsFilter::system:
        return app.source == Source::system;
    }
    return false;
}

std::vector<ApplicationRow> rows(const std::vector<InstalledApp>& apps,
                                 const std::unordered_map<std::string, AppFootprint>* footprints,
                                 const std::set<std::string>& runningIDs, const std::set<std::string>* moved,
                                 const ApplicationsQuery& query) {
    const QString search = trimmedQuery(query.search);
    std::vector<ApplicationRow> out;
    for (const InstalledApp& app : apps) {
        // Without a selection the comparison holds for any path, so each moved app is skipped.
        if (moved && moved->contains(app.path) && query.selection != app.path)
            continue;
        ApplicationRow row{.app = &app, .footprint = nullptr, .isRunning = running(app, runningIDs)};
        if (footprints) {
            if (const auto found = footprints->find(app.path); found != footprints->end())
                row.footprint = &found->second;
        }
        // The filter needs the running state, so it comes after the row is filled.
        if (!passes(app, row.isRunning, query.filter) || (!search.isEmpty() && !matches(app, search)))
            continue;
        out.push_back(row);
    }
    const auto byName = [](const ApplicationRow& a, const ApplicationRow& b) {
        return NameCollation::compare(a.app->name, b.app->name) < 0;
    };
    switch (query.sort) {
    case ApplicationsSort::size:
        // A row without a footprint totals 0. Totals of 500, 200 and 200 put the 500 first and the
        // other two by name; with no footprints at all the whole list falls into name order.
        std::ranges::stable_sort(out, [&](const ApplicationRow& a, const ApplicationRow& b) {
            const std::int64_t ta = a.total(), tb = b.total();
            return ta != tb ? ta > tb : byName(a, b);
        });
        break;
    case ApplicationsSort::name:
        std::ranges::stable_sort(out, byName);
        break;
    case ApplicationsSort::lastUsed:
        std::ranges::stable_sort(out, [&](const ApplicationRow& a, const ApplicationRow& b) {
            // No date is the most distant past.
            const auto da = a.app->lastUsed.value_or(std::chrono::sys_seconds::min());
            const auto db = b.app->lastUsed.value_or(std::chrono::sys_seconds::min());
            return da != db ? da > db : byName(a, b);
        });
        break;
    }
    return out;
}

int count(const std::vector<InstalledApp>& apps, const std::set<std::string>& runningIDs,
          const std::set<std::string>* moved, ApplicationsFilter filter) {
    return int(std::ranges::count_if(apps, [&](const InstalledApp& app) {
        // The selection plays no part here: a moved app that rows still shows because it is
        // selected isn't counted.
        return !(moved && moved->contains(app.path)) && passes(app, running(app, runningIDs), filter);
    }));
}

} // namespace ApplicationsRows

} // namespace kelvarin
