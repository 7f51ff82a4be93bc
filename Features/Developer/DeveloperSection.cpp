/*
 * Feeds the developer screen: it turns the model's tools, report, filters and project strip into
 * texts and maps for the view, and passes the view's choices back. The watched signals of the
 * model and its session run refresh(), which updates the tool list, the card and the icons and
 * takes over a changed strip. Actions on one project take an index into that strip, which dotAt()
 * checks. Presence checks, folder checks and large layouts run as tasks, and their results are
 * dropped if the list, strip or width they were started for has changed.
 */
#include "Features/Developer/DeveloperSection.h"

#include "Features/Developer/ToolInventories.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/Settings/SettingsDates.h"
#include "Features/ToolCards/DeveloperLook.h"
#include "Features/ToolCards/DeveloperToolPresence.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/DeveloperCatalog.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace kelvarin {

namespace {

using Phase = ScanSession::Phase;
using Screen = DeveloperModel::Screen;

// More dots than this are laid out on a model thread: 1,000 take about a tenth of a second.
constexpr std::size_t layoutOnThreadAbove = 150;
constexpr double bandHeight = 88;

// Meant for shown text: bytes that are not valid UTF-8 become replacement characters, so the
// result may not convert back to the same path. Project actions therefore look up the stored id by
// index.
QString qtext(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Choice {
    const char* value;
    const char* title;
};

constexpr Choice ageChoices[] = {
    {"any", "Any age"},
    {"month", "Older than 30 days"},
    {"quarter", "Older than 90 days"},
    {"halfYear", "Older than 180 days"},
};
constexpr Choice usageChoices[] = {{"all", "Any use"}, {"inactive", "Inactive"}, {"inUse", "In use"}};

struct StatusOption {
    const char* value;
    const char* symbol;
    const char* title;
    const char* ramp; // step 11 tints the chosen option
};
constexpr StatusOption statusChoices[] = {
    {"all", "circle.grid.2x2", "All", "signal"},
    {"safe", "checkmark.circle", "Safe to clean", "success"},
    {"check", "exclamationmark.circle", "Check first", "warning"},
    {"keep", "lock", "Keep", "signal"},
};

// The enum's number is the position in the table, so the rows must stand in the order of the
// enum's cases: value 2 of the ages picks "Older than 90 days".
template <class E, std::size_t N> QString choiceTitle(E value, const Choice (&choices)[N]) {
    return Texts::text(choices[static_cast<std::size_t>(value)].title);
}

// Builds one row for each enum case and needs a table row at the same position for it. The value
// sent out is the case's name(), not the table's own value field.
template <class E, std::size_t N> QVariantList choiceList(E chosen, const Choice (&choices)[N]) {
    QVariantList list;
    for (E value : enumCases<E>())
        list.append(QVariantMap{{"value", QString::fromLatin1(name(value))},
                                {"title", Texts::text(choices[static_cast<std::size_t>(value)].title)},
                                {"chosen", value == chosen}});
    return list;
}

QString dateText(DeveloperStrip::Date date) {
    const double seconds = std::chrono::duration<double>(date.time_since_epoch()).count();
    return QString::fromStdString(
        SettingsDates::abbreviatedDate(seconds, QLocale().name().toUtf8().constData()));
}

} // namespace

DeveloperSection::DeveloperSection(QObject* parent)
    : DeveloperSection(
          Dependencies{
              .home = FileSystemEnvironment::homeFolder(),
              .reveal = [](const std::vector<std::string>& paths) { ReviewReveal::shared().reveal(paths); },
              .installedTools =
                  [presence = developerToolPresence()](const std::vector<std::string>& absent) {
                      return presence.installed(absent);
                  },
              .applications = developerApplicationLookup()},
          parent) {}

// The card's callbacks are built from deps_, and members are initialised in the order of their
// declaration, so deps_ has to be declared ahead of card_ and icons_. The callbacks read model_
// when they run, so a later setModel() needs no new presenters.
DeveloperSection::DeveloperSection(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)), toolList_(new DeveloperToolListPresenter(this)),
      card_(new DeveloperCardPresenter(
          {.reviewState =
               [this](const DeveloperItem& item) {
                   return model_ ? model_->reviewState(item)
                                 : DeveloperReviewState::of(DeveloperReviewState::Kind::none);
               },
           .addToReview =
               [this](const DeveloperItem& item) {
                   // A refusal that arrives after the card is deleted finds a null QPointer and is
                   // dropped.
                   if (model_)
                       model_->sendToReview(item, [card = QPointer(card_)](const QString& text) {
                           if (card)
                               card->setRefusal(text);
                       });
               },
           .reveal = deps_.reveal,
           .now = deps_.now},
          this)),
      icons_(*this, deps_.applications, [this](DeveloperApplications found) {
          // The list gets a copy first and the card takes the value by move; in the other order
          // the list would be handed a moved-from value.
          toolList_->setApplications(found);
          card_->setApplications(std::move(found));
      }) {}

DeveloperSection::~DeveloperSection() = default;

void DeveloperSection::setModel(DeveloperModel* model) {
    if (model == model_)
        return;
    model_ = model;
    watch();
    refresh();
    Q_EMIT modelChanged();
}

void DeveloperSection::setFinishing(bool finishing) {
    if (finishing == finishing_)
        return;
    finishing_ = finishing;
    Q_EMIT changed();
}

// Drops the connections made for the previous model before making new ones; without that an old
// model would go on driving this section, and a second call would run each slot twice.
void DeveloperSection::watch() {
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    if (!model_)
        return;
    for (auto signal :
         {&DeveloperModel::derivedChanged, &DeveloperModel::screenStateChanged,
          &DeveloperModel::reviewStatesChanged, &DeveloperModel::arrivalChanged,
          &DeveloperModel::filterChanged, &DeveloperModel::ageChanged, &DeveloperModel::usageChanged,
          &DeveloperModel::projectChanged, &DeveloperModel::selectionChanged})
        connections_.push_back(connect(model_, signal, this, &DeveloperSection::refresh));
    connections_.push_back(connect(model_, &DeveloperModel::reportChanged, this, [this] {
        refresh();
        loadToolStates();
    }));
    ScanSession& session = model_->session();
    for (auto signal : {&ScanSession::policyChanged, &ScanSession::datesChanged})
        connections_.push_back(connect(&session, signal, this, &DeveloperSection::refresh));
    connections_.push_back(connect(&session, &ScanSession::phaseChanged, this, [this] {
        refresh();
        Q_EMIT phaseChanged();
    }));
    // The inventories are emptied after a new scan or a clean run of tool objects: list again.
    ToolInventories& inventories = model_->inventories();
    inventoriesEmpty_ = inventories.states().empty();
    connections_.push_back(connect(&inventories, &ToolInventories::statesChanged, this, [this] {
        // The inventories outlive the model.
        if (!model_)
            return;
        const bool empty = model_->inventories().states().empty();
        // Only the step from filled to empty counts. Empty to filled, as a listing comes in, must
        // not load again, or a load's own change could start another.
        const bool emptied = empty && !inventoriesEmpty_;
        inventoriesEmpty_ = empty;
        if (emptied)
            loadToolStates();
    }));
}

void DeveloperSection::refresh() {
    if (!model_) {
        toolList_->setInputs({}, {}, std::nullopt);
        card_->setTool(std::nullopt);
        Q_EMIT changed();
        return;
    }
    const DeveloperTool* selected = model_->selectedTool();
    const auto& report = model_->report();
    const std::vector<std::string> absent = report ? report->absent : std::vector<std::string>{};
    // With their inventories: objects no entry counts add to a tool's size. The list and the card
    // share the model's tools, made again only when an input changes.
    const SharedList<DeveloperTool>& tools = model_->shownTools();
    toolList_->setInputs(tools, absent, selected ? std::optional(selected->ecosystem) : std::nullopt);
    refreshInstalled(absent);
    icons_.show(tools, absent);
    // share() hands the card joint ownership of the tool, so the one it shows outlives the model's
    // list when that is made again.
    std::shared_ptr<const DeveloperTool> shown;
    for (std::size_t i = 0; selected && i < tools.size(); ++i)
        if (tools[i].ecosystem == selected->ecosystem)
            shown = tools.share(i);
    // Compared by address: the same shared object needs no more than a refresh, while a remade
    // tool has a new address, as the card still holds the old one, and is set in full.
    if (shown.get() != card_->tool())
        card_->setTool(std::move(shown));
    else
        card_->refresh();
    const DeveloperStrip& strip = model_->strip();
    // A tool without projects hides the panel and leaves the last strip's dots as they are, so
    // going back to that tool makes none of them again.
    const bool hidesPanel = strip.dots.empty() && !hasPanel();
    if (!hidesPanel && (!(strip == strip_) || strip.dots.empty() != strip_.dots.empty())) {
        strip_ = strip;
        Q_EMIT dotsChanged();
        // The new number voids answers still under way for the old dots. The widths are reset with
        // it because layOut() returns early for a width it has already placed or started, and new
        // dots need a new layout even at the same width.
        ++stripGeneration_;
        points_.clear();
        pointsWidth_.reset();
        pendingWidth_.reset();
        Q_EMIT layoutChanged();
        // The view's last width is reused, so new dots get placed without the view asking again.
        if (askedWidth_)
            layOut(*askedWidth_);
        refreshMissing();
    }
    Q_EMIT changed();
}

// A list equal to the last one asked about is skipped, so the frequent calls from refresh() start
// no further tasks. An empty list leaves the earlier answer in place.
void DeveloperSection::refreshInstalled(const std::vector<std::string>& absent) {
    if (!deps_.installedTools || absent.empty() || askedAbsent_ == absent)
        return;
    askedAbsent_ = absent;
    tasks_.launch(
        "Developer.toolPresence",
        [ask = deps_.installedTools, absent](std::stop_token) { return ask(absent); },
        [this, absent](MainThreadTasks::Task, std::set<std::string> installed) {
            if (askedAbsent_ != absent)
                return;
            toolList_->setIsInstalled([installed = std::move(installed)](const std::string& ecosystem) {
                return installed.contains(ecosystem);
            });
        });
}

// Whether each project folder is still there decides its card's reveal button; asked off the
// main thread once per strip.
void DeveloperSection::refreshMissing() {
    // Until the answer comes, every folder counts as present, so reveal is offered at first and
    // taken back for those found gone.
    missing_.assign(strip_.dots.size(), false);
    if (strip_.dots.empty())
        return;
    std::vector<std::string> paths;
    paths.reserve(strip_.dots.size());
    for (const auto& dot : strip_.dots)
        paths.push_back(dot.id);
    tasks_.launch(
        "Developer.projectFolders",
        [paths = std::move(paths)](std::stop_token) {
            std::vector<bool> missing;
            missing.reserve(paths.size());
            for (const std::string& path : paths) {
                struct stat info {};
                // lstat() does not follow links, so a symbolic link counts as present even if its
                // target is gone. Any failure counts as missing, a folder out of reach as well as
                // a deleted one.
                missing.push_back(::lstat(path.c_str(), &info) != 0);
            }
            return missing;
        },
        [this, generation = stripGeneration_](MainThreadTasks::Task, std::vector<bool> missing) {
            // missing_ lines up with the dots by index, so an answer for an earlier strip must not
            // be stored. An answer equal to what is already held needs no signal.
            if (generation != stripGeneration_ || missing == missing_)
                return;
            missing_ = std::move(missing);
            Q_EMIT changed();
        });
}

// ---- Faces and messages ----

QString DeveloperSection::face() const {
    // Finishing goes before the screen state, so even a failed or empty screen shows the gate
    // until the flag is cleared.
    if (!model_ || finishing_)
        return QStringLiteral("gate");
    switch (model_->screenState()) {
    case Screen::failed:
        return QStringLiteral("lockedGate");
    case Screen::empty:
        return QStringLiteral("empty");
    case Screen::tools:
        return QStringLiteral("report");
    default:
        return QStringLiteral("gate");
    }
}

QString DeveloperSection::emptyDetail() const {
    if (model_ && model_->session().phase() == Phase::stopped)
        return Texts::text("The scan was stopped, so some folders were not looked at.");
    return Texts::text("The scan found none of the developer data this version knows.");
}

QVariantMap DeveloperSection::facts() const {
    if (!model_ || !model_->report())
        return DeveloperLook::facts({}, false, false);
    // The totals count the objects of an anchor no entry counts, as the tool rows do.
    return DeveloperLook::facts(model_->ageFilteredTools(), model_->session().phase() == Phase::stopped,
                                model_->hasMovedEntries());
}

QString DeveloperSection::cardKey() const {
    const DeveloperTool* tool = model_ ? model_->selectedTool() : nullptr;
    return tool ? qtext(tool->ecosystem) : QString();
}

QString DeveloperSection::arrival() const {
    const auto arrival = model_ ? model_->arrival() : std::nullopt;
    return arrival ? qtext(*arrival) : QString();
}

// ---- The gate ----

QString DeveloperSection::gateDetail() const {
    const Phase phase = model_ ? model_->session().phase() : Phase::idle;
    if (phase == Phase::idle)
        return Texts::text("Build data, caches and models");
    if (phase == Phase::scanning)
        return Texts::text("Tools appear at map complete");
    return Texts::text("Matching the tools");
}

std::vector<std::string> DeveloperSection::toolIDs(const RuleSet& rules) {
    // Read in place: the gate reads the names with every change of the section, and a filtered
    // copy of the rule set cost more than the rest of a change.
    std::vector<std::string> seen;
    for (const CleanupRule& rule : rules.cleanupRules)
        if (rule.module == RuleModule::developer && DeveloperCatalog::existsHere(rule.ecosystem) &&
            std::ranges::find(seen, rule.ecosystem) == seen.end())
            seen.push_back(rule.ecosystem);
    // Known tools come first in the catalogue's order, then the others in rule order: with a
    // catalogue of a, b and rules naming x, b, a, the result is a, b, x.
    std::vector<std::string> ids;
    const auto& catalog = DeveloperCatalog::toolIDs();
    for (std::string_view known : catalog)
        if (std::ranges::find(seen, known) != seen.end())
            ids.emplace_back(known);
    for (const std::string& id : seen)
        if (std::ranges::find(catalog, std::string_view(id)) == catalog.end())
            ids.push_back(id);
    return ids;
}

QStringList DeveloperSection::toolNamesValue() const {
    QStringList names;
    if (model_)
        for (const std::string& id : toolIDs(model_->session().rules()))
            names.append(DeveloperLook::toolName(id));
    return names;
}

QVariantList DeveloperSection::toolReadouts() const {
    QVariantList rows;
    for (const QString& name : toolNamesValue())
        rows.append(QVariantMap{{"id", name}, {"title", name}, {"share", 0.0}});
    return rows;
}

QString DeveloperSection::inactivityText() const {
    return Texts::counted("%lld days", model_ ? model_->session().projectPolicy().days : 90);
}

// ---- The filter island ----

bool DeveloperSection::controlsEnabled() const {
    return model_ && model_->screenState() == Screen::tools;
}

bool DeveloperSection::projectMenusEnabled() const {
    return controlsEnabled() && !model_->projectChoices().empty();
}

QString DeveloperSection::filterValue() const {
    return QString::fromLatin1(name(model_ ? model_->filter() : DeveloperFilter::all));
}

QVariantList DeveloperSection::statusOptions() {
    QVariantList list;
    for (const StatusOption& option : statusChoices)
        list.append(QVariantMap{{"value", QString::fromLatin1(option.value)},
                                {"symbol", QString::fromLatin1(option.symbol)},
                                {"title", Texts::text(option.title)},
                                {"tint", QString::fromLatin1(option.ramp)}});
    return list;
}

QString DeveloperSection::ageValue() const {
    return choiceTitle(model_ ? model_->age() : DeveloperAge::any, ageChoices);
}

bool DeveloperSection::ageActive() const {
    return model_ && model_->age() != DeveloperAge::any;
}

QVariantList DeveloperSection::ageOptions() const {
    return choiceList(model_ ? model_->age() : DeveloperAge::any, ageChoices);
}

QString DeveloperSection::projectTitle() const {
    const auto project = model_ ? model_->project() : std::nullopt;
    if (project)
        for (const DeveloperProjectChoice& choice : model_->projectChoices())
            if (choice.id == *project)
                return qtext(choice.title);
    return Texts::text("All projects");
}

bool DeveloperSection::projectActive() const {
    return model_ && model_->project().has_value();
}

// Index -1 stands for all projects and the others are positions in projectChoices(), the numbers
// chooseProject() takes back. An unset project equals no id, so just the first row is chosen then.
QVariantList DeveloperSection::projectOptions() const {
    const auto project = model_ ? model_->project() : std::nullopt;
    QVariantList list{
        QVariantMap{{"index", -1}, {"title", Texts::text("All projects")}, {"chosen", !project}}};
    if (!model_)
        return list;
    const auto& choices = model_->projectChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        list.append(QVariantMap{{"index", static_cast<int>(i)},
                                {"title", qtext(choices[i].title)},
                                {"chosen", project == choices[i].id}});
    return list;
}

QString DeveloperSection::usageValue() const {
    return choiceTitle(model_ ? model_->usage() : DeveloperUsage::all, usageChoices);
}

bool DeveloperSection::usageActive() const {
    return model_ && model_->usage() != DeveloperUsage::all;
}

QVariantList DeveloperSection::usageOptions() const {
    return choiceList(model_ ? model_->usage() : DeveloperUsage::all, usageChoices);
}

// A text that parse() does not know is ignored and leaves the filter as it was; setAge() and
// setUsage() do the same.
void DeveloperSection::setFilter(const QString& filter) {
    if (const auto parsed = parse<DeveloperFilter>(filter.toStdString()); parsed && model_)
        model_->setFilter(*parsed);
}

void DeveloperSection::setAge(const QString& age) {
    if (const auto parsed = parse<DeveloperAge>(age.toStdString()); parsed && model_)
        model_->setAge(*parsed);
}

void DeveloperSection::setUsage(const QString& usage) {
    if (const auto parsed = parse<DeveloperUsage>(usage.toStdString()); parsed && model_)
        model_->setUsage(*parsed);
}

// A negative index clears the project, a position in the choices sets it, and one past the end is
// ignored, since the list may have shrunk after the view was given its indexes.
void DeveloperSection::chooseProject(int index) {
    if (!model_)
        return;
    const auto& choices = model_->projectChoices();
    if (index < 0)
        model_->setProject(std::nullopt);
    else if (static_cast<std::size_t>(index) < choices.size())
        model_->setProject(choices[static_cast<std::size_t>(index)].id);
}

void DeveloperSection::selectTool(const QString& ecosystem) {
    if (model_)
        model_->setSelection(ecosystem.toStdString());
}

void DeveloperSection::arrived() {
    if (model_)
        model_->setArrival(std::nullopt);
}

void DeveloperSection::loadToolStates() {
    if (model_)
        model_->loadToolStates();
}

// ---- The projects panel ----

bool DeveloperSection::hasPanel() const {
    // Decided by the rules, not by the dots: a tool with at least one rule that has a project part
    // gets the panel even while no project was found. refresh() relies on this to tell an empty
    // panel from a tool that has none.
    const DeveloperTool* tool = model_ ? model_->selectedTool() : nullptr;
    if (!tool)
        return false;
    return std::ranges::any_of(model_->session().rules().cleanupRules, [&](const CleanupRule& rule) {
        return rule.ecosystem == tool->ecosystem && rule.project.has_value();
    });
}

int DeveloperSection::threshold() const {
    return static_cast<int>(model_ ? model_->session().projectPolicy().days : 90);
}

// The pointers lead into the selected tool's items and hold only as long as the model keeps that
// tool unchanged, so use them at once or copy the items, as addInactive() does.
std::vector<const DeveloperItem*> DeveloperSection::inactiveItems() const {
    std::vector<const DeveloperItem*> items;
    const DeveloperTool* tool = model_ ? model_->selectedTool() : nullptr;
    if (tool)
        for (const DeveloperItem& item : tool->items)
            if (item.usage == ProjectUsage::inactive)
                items.push_back(&item);
    return items;
}

// With home "/Users/a", "/Users/a/Code" becomes "~/Code", while "/Users/ab" stays whole because
// the character after the prefix is not a slash. A home that ends in a slash is cut one character
// earlier, so the slash is kept. An empty home shortens nothing, though each path starts with it.
QString DeveloperSection::homeShort(const std::string& path) const {
    const std::string& home = deps_.home;
    if (!home.empty() && (path == home || (path.starts_with(home) && path.size() > home.size() &&
                                           (path[home.size()] == '/' || home.ends_with('/')))))
        return qtext("~" + path.substr(home.ends_with('/') ? home.size() - 1 : home.size()));
    return qtext(path);
}

QVariantList DeveloperSection::dots() const {
    QVariantList list;
    for (int i = 0; i < dotCount(); ++i)
        list.append(dot(i));
    return list;
}

QVariantMap DeveloperSection::dot(int index) const {
    const DeveloperStrip::Dot* dot = dotAt(index);
    if (!dot)
        return {};
    const Date now = deps_.now();
    // Days may be a fraction, so they go through seconds: 1.5 days are 129,600 seconds before now.
    // A date ahead of now, from a negative count, is pulled back to now further down.
    const auto changed = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(dot->days * 86'400.0));
    QString summary = Texts::text("%1, %2, changed %3")
                          .arg(qtext(dot->name), SizeTexts::formatBytes(dot->size),
                               RelativeDates::numericText(std::min(changed, now), now));
    // Date::max() marks a project kept for ever and must be tested first, as it is also a set
    // value and would be printed as a date below. An unset keptUntil equals no date and adds
    // nothing.
    if (dot->keptUntil == Date::max())
        summary += Texts::text(", kept active");
    else if (dot->keptUntil)
        summary += Texts::filled(", kept active until %@", dateText(*dot->keptUntil));
    return {{"name", qtext(dot->name)},
            {"path", homeShort(dot->id)},
            {"size", static_cast<double>(dot->size)},
            {"radius", strip_.dotRadius(*dot, 3)},
            {"days", dot->days},
            {"kept", dot->keptUntil.has_value()},
            {"summary", summary}};
}

// The rows keep the order of the policy's list, because stopIgnoring() takes a row's position in
// it.
QVariantList DeveloperSection::ignoredRows() const {
    QVariantList rows;
    if (model_)
        for (const std::string& path : model_->session().projectPolicy().ignored)
            rows.append(QVariantMap{{"name", qtext(lastComponent(path))}, {"path", homeShort(path)}});
    return rows;
}

QString DeveloperSection::ignoredToggleText() const {
    const auto count = model_ ? model_->session().projectPolicy().ignored.size() : 0;
    return Texts::counted("%lld ignored", static_cast<qint64>(count));
}

QVariantMap DeveloperSection::panelSummary(int threshold) const {
    // Counted in place: the panel asks on every drag step, and a partition copies every dot.
    struct Group {
        std::int64_t bytes = 0;
        qint64 count = 0;
    } active, inactive;
    for (const DeveloperStrip::Dot& dot : strip_.dots) {
        // The threshold passed in decides here, so the totals follow the handle while it is
        // dragged; inactiveItems() below goes by the usage already stored in each item.
        Group& group = dot.isPast(threshold) ? inactive : active;
        group.bytes += dot.size;
        ++group.count;
    }
    // The inactive items as one: a tool may keep several kinds of project data (Android its build
    // output and its Gradle data), and the groups count them all. In Review only once every one
    // is; else what the first that still offers something shows, one being added before any.
    using Kind = DeveloperReviewState::Kind;
    std::optional<DeveloperReviewState> first, offering;
    if (inactive.count > 0 && model_)
        for (const DeveloperItem* item : inactiveItems()) {
            const DeveloperReviewState itemState = model_->reviewState(*item);
            if (!first)
                first = itemState;
            // One being added beats an offer found before it, which is why this overwrites and
            // ends the loop.
            if (itemState.kind == Kind::adding) {
                offering = itemState;
                break;
            }
            if (!offering && itemState.kind != Kind::inReview && itemState.kind != Kind::none)
                offering = itemState;
        }
    // One item in Review and another that offers something give the offer; all in Review give the
    // first, so in Review; no items at all give none.
    const DeveloperReviewState state =
        offering ? *offering : first.value_or(DeveloperReviewState::of(Kind::none));
    return {{"activeSize", SizeTexts::formatBytes(active.bytes)},
            {"activeCount", Texts::counted("%lld projects", active.count)},
            {"inactiveSize", SizeTexts::formatBytes(inactive.bytes)},
            {"inactiveCount", Texts::counted("%lld projects", inactive.count)},
            {"review", DeveloperLook::reviewControl(state, QString())}};
}

QVariantList DeveloperSection::stripPoints(double width) {
    layOut(width);
    return points();
}

// Gives one point for each dot, even before a layout: a missing one is filled with a default
// point, so the view can index dots and points alike.
QVariantList DeveloperSection::points() const {
    QVariantList list;
    list.reserve(dotCount());
    for (std::size_t i = 0; i < strip_.dots.size(); ++i) {
        const auto point = i < points_.size() ? points_[i] : DeveloperStrip::Point{};
        list.append(QVariantMap{{"x", point.x}, {"y", point.y}});
    }
    return list;
}

void DeveloperSection::layOut(double width) {
    // Kept even when nothing is laid out below: refresh() uses it when dots arrive later, and a
    // running task compares its own width with it.
    askedWidth_ = width;
    // Layouts are keyed by id, while points_ follows the order of the dots. This reads strip_ when
    // it runs, so a task's result may be placed only after its generation is checked.
    const auto place = [this](const DeveloperStrip::Layout& layout) {
        std::vector<DeveloperStrip::Point> points;
        points.reserve(strip_.dots.size());
        for (const auto& dot : strip_.dots) {
            const auto found = layout.find(dot.id);
            points.push_back(found != layout.end() ? found->second : DeveloperStrip::Point{});
        }
        return points;
    };
    // A strip not yet given its width (anchors settle after it is made) has nothing to lay out.
    if (pointsWidth_ == width || strip_.dots.empty() || width <= 0)
        return;
    if (strip_.dots.size() <= layoutOnThreadAbove) {
        points_ = place(strip_.layout(width, bandHeight));
        pointsWidth_ = width;
        ++layoutRevision_;
        Q_EMIT layoutChanged();
        return;
    }
    // The last layout stands, unchanged, until the new one arrives.
    if (pendingWidth_ == width)
        return;
    pendingWidth_ = width;
    tasks_.launch(
        "Developer.stripLayout",
        [strip = strip_, width](std::stop_token) { return strip.layout(width, bandHeight); },
        [this, generation = stripGeneration_, width, place](MainThreadTasks::Task,
                                                            DeveloperStrip::Layout layout) {
            // A width asked since has its own layout on the way: this one would be drawn once, wrongly.
            if (generation != stripGeneration_ || askedWidth_ != width)
                return;
            points_ = place(layout);
            pointsWidth_ = width;
            if (pendingWidth_ == width)
                pendingWidth_.reset();
            ++layoutRevision_;
            Q_EMIT layoutChanged();
        });
}

QString DeveloperSection::handleValue(int threshold) const {
    const auto inactive = std::ranges::count_if(
        strip_.dots, [&](const DeveloperStrip::Dot& dot) { return dot.isPast(threshold); });
    return Texts::text("%1, %2").arg(daysText(threshold),
                                     Texts::counted("%lld projects inactive", static_cast<qint64>(inactive)));
}

// The shared bounds check for indexes from the view, which may be older than the strip. The
// pointer leads into strip_ and is void once refresh() replaces it.
const DeveloperStrip::Dot* DeveloperSection::dotAt(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < strip_.dots.size()
               ? &strip_.dots[static_cast<std::size_t>(index)]
               : nullptr;
}

// The threshold is the view's value, which may differ from the stored policy while the handle is
// dragged; isPast and the default text follow it. An index without a dot gives an empty map.
QVariantMap DeveloperSection::projectCard(int index, int threshold) const {
    const auto* dot = dotAt(index);
    if (!dot)
        return {};
    const Date now = deps_.now();
    const auto changed = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                   std::chrono::duration<double>(dot->days * 86'400.0));
    QString kept;
    if (dot->keptUntil == Date::max())
        kept = Texts::text("Kept active");
    else if (dot->keptUntil)
        kept = Texts::filled("Kept active until %@", dateText(*dot->keptUntil));
    return {
        {"name", qtext(dot->name)},
        {"path", homeShort(dot->id)},
        {"holdsTitle",
         Texts::text(dot->holds == DeveloperStrip::Dot::Holds::buildOutput ? "Build output" : "Packages")},
        {"sizeText", SizeTexts::formatBytes(dot->size)},
        {"lastChange", RelativeDates::numericText(std::min(changed, now), now)},
        {"isPast", dot->isPast(threshold)},
        {"keptText", kept},
        {"useDefaultText",
         dot->keptUntil ? Texts::filled("Use the default (%@)", daysText(threshold)) : QString()},
        {"revealLabel", Texts::filled("Show %@ in Finder", qtext(dot->name))},
        {"canReveal", static_cast<std::size_t>(index) < missing_.size() && !missing_[std::size_t(index)]}};
}

QVariantMap DeveloperSection::statusLook(const QString& kind) {
    const auto parsed = parse<DeveloperStatus::Kind>(kind.toStdString());
    return DeveloperLook::statusMap(DeveloperStatus::of(parsed.value_or(DeveloperStatus::Kind::check)));
}

// Exactly 365 reads as a year; 364 and 366 are given in days.
QString DeveloperSection::daysText(int days) {
    return days == 365 ? Texts::text("1 year") : Texts::counted("%lld days", days);
}

// Maps days to a position with 13 kept free at either end: at a width of 426 a scale position of
// 0.5 lands at 13 + 400 * 0.5 = 213. snapAt() turns this round, so the margins must match in both.
double DeveloperSection::stripX(double days, double width) {
    // The line and ticks start a day in: below that they stand at the left end.
    return 13 + (width - 26) * (days < 1 ? 0 : DeveloperStrip::scalePosition(days));
}

// Keeps the handle's centre 34 from both ends: at a width of 400, 10 becomes 34 and 390 becomes
// 366. Below a width of 68 the right limit wins; std::clamp would not do here, as its bounds would
// cross.
double DeveloperSection::handleCentre(double x, double width) {
    return std::min(std::max(x, 34.0), width - 34);
}

int DeveloperSection::snapAt(double u, double width) {
    // At a width of 426, 213 gives 200 / 400 = 0.5. The floor of 1 keeps a strip of 26 or less
    // from dividing by zero or a negative number.
    return static_cast<int>(DeveloperTimeStrip::snapDays((u - 13) / std::max(width - 26, 1.0)));
}

int DeveloperSection::stepDays(int days, int step) {
    return static_cast<int>(DeveloperTimeStrip::stepDays(days, step));
}

// ---- The six project actions ----

void DeveloperSection::setThreshold(int days) {
    if (!model_)
        return;
    // The policy is copied, changed and applied whole, so the ignored folders and kept projects go
    // along unchanged. A threshold of 0 or less becomes 1.
    InactivityPolicy policy = model_->session().projectPolicy();
    policy.days = std::max(days, 1);
    model_->applyPolicy(std::move(policy));
}

void DeveloperSection::keepActive(int index, int days) {
    if (const auto* dot = dotAt(index); dot && model_)
        model_->keepActive(dot->id, days, false);
}

void DeveloperSection::keepForEver(int index) {
    if (const auto* dot = dotAt(index); dot && model_)
        model_->keepActive(dot->id, 0, true);
}

// Taking the project's entry out of keepActive leaves it to the general threshold again; erasing
// one that is not there changes nothing, but the policy is applied all the same.
void DeveloperSection::useDefault(int index) {
    const auto* dot = dotAt(index);
    if (!dot || !model_)
        return;
    InactivityPolicy policy = model_->session().projectPolicy();
    policy.keepActive.erase(dot->id);
    model_->applyPolicy(std::move(policy));
}

void DeveloperSection::ignore(int index) {
    if (const auto* dot = dotAt(index); dot && model_)
        model_->ignore(dot->id);
}

void DeveloperSection::stopIgnoring(int folder) {
    if (!model_)
        return;
    const auto& ignored = model_->session().projectPolicy().ignored;
    // The path is copied into a string of its own, so that the argument does not refer into the
    // list that is about to change.
    if (folder >= 0 && static_cast<std::size_t>(folder) < ignored.size())
        model_->unignore(std::string(ignored[static_cast<std::size_t>(folder)]));
}

void DeveloperSection::addInactive() {
    if (!model_)
        return;
    // Copied first: a send tells the Review store, whose change reaches this section at once.
    std::vector<DeveloperItem> items;
    for (const DeveloperItem* item : inactiveItems())
        items.push_back(*item);
    for (const DeveloperItem& item : items)
        model_->sendToReview(item);
}

// A dot without paths of its own is revealed by its id, which refreshMissing() also treats as the
// project's folder.
void DeveloperSection::revealProject(int index) const {
    const auto* dot = dotAt(index);
    if (dot && deps_.reveal)
        deps_.reveal(dot->paths.empty() ? std::vector<std::string>{dot->id} : dot->paths);
}

} // namespace kelvarin
