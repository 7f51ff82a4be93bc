/*
 * Makes the texts, dates and lists that views read from the Explorer's plain values. Each getter
 * converts the wrapped value anew when called and stores nothing. Where the wrapped optional is
 * empty, the getters give an empty text, an invalid date, a default crumb or an empty list, so a
 * binding can read them without asking first whether a value is present.
 */
#include "Features/Explorer/ExplorerValues.h"

#include "Features/Explorer/ExplorerFormat.h"
#include "Features/Resources/Texts.h"

#include <QLocale>

namespace kelvarin {

namespace {

// The length is passed along because a string_view need not end in a zero byte. Bytes that are not
// valid UTF-8 become replacement characters, so the text cannot always be turned back into the
// same bytes.
QString valueText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString categoryText(const std::optional<DataCategory>& category) {
    return category ? valueText(name(*category)) : QString();
}

} // namespace

QString ExplorerCrumbValue::name() const {
    return valueText(crumb_.name);
}

QList<ExplorerCrumbValue> ExplorerTrailValue::crumbs() const {
    QList<ExplorerCrumbValue> crumbs;
    crumbs.reserve(qsizetype(trail_.size()));
    for (const ExplorerCrumb& crumb : trail_)
        crumbs.push_back(ExplorerCrumbValue(crumb));
    return crumbs;
}

QString ExplorerLargestValue::name() const {
    return valueText(item_.name);
}

// The free function needs its namespace here, since the member name() would hide it.
QString ExplorerLargestValue::kind() const {
    return valueText(kelvarin::name(item_.kind));
}

QString ExplorerLargestValue::category() const {
    return categoryText(item_.category);
}

QString ExplorerDetailsValue::kind() const {
    return details_ ? valueText(kelvarin::name(details_->line.row.kind)) : QString();
}

QString ExplorerDetailsValue::status() const {
    return details_ ? valueText(kelvarin::name(details_->line.status.kind)) : QString();
}

QString ExplorerDetailsValue::category() const {
    return details_ ? categoryText(details_->line.category) : QString();
}

QString ExplorerDetailsValue::path() const {
    return details_ ? valueText(details_->path) : QString();
}

// hasParent checks both the details and their parent, which makes the double dereference valid.
ExplorerCrumbValue ExplorerDetailsValue::parent() const {
    return hasParent() ? ExplorerCrumbValue(*details_->parent) : ExplorerCrumbValue();
}

QList<ExplorerLargestValue> ExplorerDetailsValue::largest() const {
    QList<ExplorerLargestValue> items;
    if (!details_)
        return items;
    items.reserve(qsizetype(details_->largest.size()));
    for (const ExplorerDetails::Item& item : details_->largest)
        items.push_back(ExplorerLargestValue(item));
    return items;
}

QDateTime ExplorerDetailsValue::lastOpened() const {
    if (!details_ || !details_->lastOpened)
        return {};
    // The cast cuts off anything finer than a millisecond: 1,999,900 microseconds become 1,999 ms.
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(details_->lastOpened->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(since.count());
}

QString ExplorerDetailsValue::cloud() const {
    return details_ ? valueText(kelvarin::name(details_->cloud)) : QString();
}

QString ExplorerHeaderFactsValue::sizeText() const {
    return facts_ ? ExplorerFormat::sizeText(facts_->size, false, facts_->isLowerBound) : QString();
}

// Digits are grouped by the default locale, so 1234567 reads 1,234,567 in US English.
QString ExplorerHeaderFactsValue::filesText() const {
    return facts_ ? QLocale().toString(qlonglong(facts_->files)) : QString();
}

QString ExplorerHeaderFactsValue::unreadableText() const {
    if (!facts_ || facts_->unreadableRoot.empty())
        return {};
    return Texts::filled("%@ could not be read, so its files are not listed",
                         QString::fromStdString(facts_->unreadableRoot));
}

} // namespace kelvarin
