/*
 * Builds one map of the program's version, update and crash settings from buildFacts(), and reads
 * typed values out of it so that a missing key and a value of the wrong type look the same.
 */
#include "Features/Updates/BundleInformation.h"

#include "CrashReports/BuildFacts.h"

namespace kelvarin::BundleInformation {

const QVariantMap& dictionary() {
    // Filled on the first call and shared from then on, so callers may hold the reference for the
    // life of the program.
    static const QVariantMap info = [] {
        const BuildFacts& facts = buildFacts();
        QVariantMap map{
            {shortVersionKey, QString::fromStdString(facts.shortVersion)},
            {versionKey, QString::fromStdString(facts.build)},
            {checksAutomaticallyKey, facts.checksAutomatically},
            {downloadsAutomaticallyKey, facts.downloadsAutomatically},
            {allowsAutomaticUpdatesKey, true},
            {sendsSystemProfileKey, false},
            {verifiesBeforeExtractionKey, true},
        };
        if (!facts.updateFeed.empty())
            map.insert(updateFeedKey, QString::fromStdString(facts.updateFeed));
        if (!facts.updatePublicKey.empty())
            map.insert(updatePublicKeyKey, QString::fromStdString(facts.updatePublicKey));
        if (!facts.crashHost.empty())
            map.insert(crashReportHostKey, QString::fromStdString(facts.crashHost));
        return map;
    }();
    return info;
}

std::optional<QString> text(const QVariantMap& info, const QString& key) {
    // A missing key yields an invalid QVariant, so the type test covers absence too; toString()
    // alone would turn a number into text.
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> flag(const QVariant& value) {
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace kelvarin::BundleInformation
