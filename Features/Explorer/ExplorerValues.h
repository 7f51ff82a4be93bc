#pragma once

#include "Features/Explorer/ExplorerDetails.h"
#include "Features/Explorer/ExplorerLine.h"
#include "Features/Explorer/ExplorerSearch.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace kelvarin {

// The Explorer model's published values as the views read them: each wraps the plain value the
// model keeps, and texts are made when a binding asks.

// One step of the breadcrumb, or the folder that holds the focused item.
class ExplorerCrumbValue {
    Q_GADGET
    QML_VALUE_TYPE(explorerCrumb)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    ExplorerCrumbValue() = default;
    explicit ExplorerCrumbValue(ExplorerCrumb crumb) : crumb_(std::move(crumb)) {}

    qint64 id() const { return crumb_.id.raw; }
    QString name() const;
    const ExplorerCrumb& crumb() const { return crumb_; }

    friend bool operator==(const ExplorerCrumbValue&, const ExplorerCrumbValue&) = default;

private:
    ExplorerCrumb crumb_;
};

// The breadcrumb of the focused line: the shown root, then every folder down to the one that
// holds the item; empty without a tree.
class ExplorerTrailValue {
    Q_GADGET
    QML_VALUE_TYPE(explorerTrail)
    Q_PROPERTY(QList<kelvarin::ExplorerCrumbValue> crumbs READ crumbs CONSTANT)

public:
    ExplorerTrailValue() = default;
    explicit ExplorerTrailValue(std::vector<ExplorerCrumb> trail) : trail_(std::move(trail)) {}

    QList<ExplorerCrumbValue> crumbs() const;
    const std::vector<ExplorerCrumb>& trail() const { return trail_; }

    friend bool operator==(const ExplorerTrailValue&, const ExplorerTrailValue&) = default;

private:
    std::vector<ExplorerCrumb> trail_;
};

// One of the largest things inside the focused folder.
class ExplorerLargestValue {
    Q_GADGET
    QML_VALUE_TYPE(explorerLargest)
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(qint64 size READ size CONSTANT)
    Q_PROPERTY(qint64 files READ files CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    // "" when neither the item nor its folder has a category.
    Q_PROPERTY(QString category READ category CONSTANT)

public:
    ExplorerLargestValue() = default;
    explicit ExplorerLargestValue(ExplorerDetails::Item item) : item_(std::move(item)) {}

    qint64 id() const { return item_.id.raw; }
    QString name() const;
    qint64 size() const { return item_.size; }
    qint64 files() const { return item_.files; }
    QString kind() const;
    QString category() const;

    friend bool operator==(const ExplorerLargestValue&, const ExplorerLargestValue&) = default;

private:
    ExplorerDetails::Item item_;
};

// The place card of the focused line; `isPresent` false without one.
class ExplorerDetailsValue {
    Q_GADGET
    QML_VALUE_TYPE(explorerDetails)
    Q_PROPERTY(bool isPresent READ isPresent CONSTANT)
    // The line's name as the outline shows it (a small-files row is named by its count).
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString status READ status CONSTANT)
    Q_PROPERTY(bool isChecked READ isChecked CONSTANT)
    Q_PROPERTY(QString category READ category CONSTANT)
    // The path's bytes as text, for reading only; actions use the model's exact bytes.
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(bool hasParent READ hasParent CONSTANT)
    Q_PROPERTY(kelvarin::ExplorerCrumbValue parent READ parent CONSTANT)
    Q_PROPERTY(QList<kelvarin::ExplorerLargestValue> largest READ largest CONSTANT)
    // Invalid when not known.
    Q_PROPERTY(QDateTime lastOpened READ lastOpened CONSTANT)
    Q_PROPERTY(QString cloud READ cloud CONSTANT)
    Q_PROPERTY(bool hasFacts READ hasFacts CONSTANT)

public:
    ExplorerDetailsValue() = default;
    ExplorerDetailsValue(std::optional<ExplorerDetails> details, QString name)
        : details_(std::move(details)), name_(std::move(name)) {}

    bool isPresent() const { return details_.has_value(); }
    QString name() const { return name_; }
    QString kind() const;
    QString status() const;
    bool isChecked() const { return details_ && details_->line.isChecked; }
    QString category() const;
    QString path() const;
    bool hasParent() const { return details_ && details_->parent; }
    ExplorerCrumbValue parent() const;
    QList<ExplorerLargestValue> largest() const;
    QDateTime lastOpened() const;
    QString cloud() const;
    bool hasFacts() const { return details_ && details_->hasFacts; }
    const std::optional<ExplorerDetails>& details() const { return details_; }

    friend bool operator==(const ExplorerDetailsValue&, const ExplorerDetailsValue&) = default;

private:
    std::optional<ExplorerDetails> details_;
    QString name_;
};

// The totals of the shown root; `isPresent` false without a tree.
class ExplorerHeaderFactsValue {
    Q_GADGET
    QML_VALUE_TYPE(explorerHeaderFacts)
    Q_PROPERTY(bool isPresent READ isPresent CONSTANT)
    Q_PROPERTY(qint64 size READ size CONSTANT)
    Q_PROPERTY(qint64 files READ files CONSTANT)
    Q_PROPERTY(bool isLowerBound READ isLowerBound CONSTANT)
    Q_PROPERTY(bool hasNotScanned READ hasNotScanned CONSTANT)
    Q_PROPERTY(qint64 notScanned READ notScanned CONSTANT)
    Q_PROPERTY(qint64 deniedCount READ deniedCount CONSTANT)
    // The header's words for size and files; "" without a tree.
    Q_PROPERTY(QString sizeText READ sizeText CONSTANT)
    Q_PROPERTY(QString filesText READ filesText CONSTANT)
    // What the empty outline says when the shown folder itself could not be read, naming it; ""
    // otherwise.
    Q_PROPERTY(QString unreadableText READ unreadableText CONSTANT)

public:
    ExplorerHeaderFactsValue() = default;
    explicit ExplorerHeaderFactsValue(std::optional<ExplorerHeaderFacts> facts) : facts_(std::move(facts)) {}

    bool isPresent() const { return facts_.has_value(); }
    qint64 size() const { return facts_ ? facts_->size : 0; }
    qint64 files() const { return facts_ ? facts_->files : 0; }
    bool isLowerBound() const { return facts_ && facts_->isLowerBound; }
    bool hasNotScanned() const { return facts_ && facts_->notScanned; }
    qint64 notScanned() const { return hasNotScanned() ? *facts_->notScanned : 0; }
    qint64 deniedCount() const { return facts_ ? facts_->deniedCount : 0; }
    QString sizeText() const;
    QString filesText() const;
    QString unreadableText() const;
    const std::optional<ExplorerHeaderFacts>& facts() const { return facts_; }

    friend bool operator==(const ExplorerHeaderFactsValue&, const ExplorerHeaderFactsValue&) = default;

private:
    std::optional<ExplorerHeaderFacts> facts_;
};

// The search state; `isActive` false while no search is active.
class ExplorerSearchValue {
    Q_GADGET
    QML_VALUE_TYPE(explorerSearch)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
    // A scheduled search has not stored its result yet; the previous results stay shown.
    Q_PROPERTY(bool isRunning READ isRunning CONSTANT)
    // Every match, and how many of them are kept (at most 2,000).
    Q_PROPERTY(qint64 total READ total CONSTANT)
    Q_PROPERTY(qint64 count READ count CONSTANT)

public:
    ExplorerSearchValue() = default;
    explicit ExplorerSearchValue(std::optional<ExplorerSearchState> search) : search_(std::move(search)) {}

    bool isActive() const { return search_.has_value(); }
    bool isRunning() const { return search_ && search_->isRunning; }
    qint64 total() const { return search_ ? search_->result.total : 0; }
    qint64 count() const { return search_ ? qint64(search_->result.nodes.size()) : 0; }
    const std::optional<ExplorerSearchState>& search() const { return search_; }

    friend bool operator==(const ExplorerSearchValue&, const ExplorerSearchValue&) = default;

private:
    std::optional<ExplorerSearchState> search_;
};

// The lists inside the values reach QML as sequences.
struct ExplorerCrumbValueList {
    Q_GADGET
    QML_FOREIGN(QList<kelvarin::ExplorerCrumbValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(kelvarin::ExplorerCrumbValue)
};

struct ExplorerLargestValueList {
    Q_GADGET
    QML_FOREIGN(QList<kelvarin::ExplorerLargestValue>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(kelvarin::ExplorerLargestValue)
};

} // namespace kelvarin
