#pragma once

#include <QString>
#include <QVariantMap>

namespace kelvarin {

// The application's bundle information: a dictionary compiled in from the build's options, in
// place of an information property list beside the program.
namespace BundleInformation {

inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString versionKey = QStringLiteral("CFBundleVersion");
inline const QString updateFeedKey = QStringLiteral("UpdateFeedURL");
inline const QString updatePublicKeyKey = QStringLiteral("UpdatePublicKey");
inline const QString checksAutomaticallyKey = QStringLiteral("UpdateChecksAutomatically");
inline const QString sendsSystemProfileKey = QStringLiteral("UpdateSendsSystemProfile");
inline const QString downloadsAutomaticallyKey = QStringLiteral("UpdateDownloadsAutomatically");
inline const QString allowsAutomaticUpdatesKey = QStringLiteral("UpdateAllowsAutomaticUpdates");
inline const QString verifiesBeforeExtractionKey = QStringLiteral("UpdateVerifiesBeforeExtraction");
inline const QString crashReportHostKey = QStringLiteral("CrashReportHost");

// Keys whose build option is empty are absent, so a build without a feed has no feed at all.
const QVariantMap& dictionary();

// The text under `key`, when it is text.
std::optional<QString> text(const QVariantMap& info, const QString& key);

// A value read as a flag only when it is a boolean (the bundle information and the typed
// defaults alike): 1 or "true" are not flags.
std::optional<bool> flag(const QVariant& value);

} // namespace BundleInformation

} // namespace kelvarin
