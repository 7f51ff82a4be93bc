/*
 * Turns the bundle information into an UpdateConfiguration and judges whether updates may run with
 * it. Loading copies the fields without checking them; the has- and is- methods test them on
 * demand, and isUsable() joins those tests into one answer.
 */
#include "Features/Updates/UpdateConfiguration.h"

#include "Features/Updates/BundleInformation.h"

#include <QUrl>

namespace kelvarin {

const QString UpdateConfiguration::builtInFeed = QStringLiteral("https://updates.kelvarin.app/appcast.xml");
const QString UpdateConfiguration::builtInPublicKey =
    QStringLiteral("n9S7cR2vF0q8X1yLkW3mZt5uHj6pBd4eGa0sQiOoVcE=");

UpdateConfiguration UpdateConfiguration::load() {
    return fromInfo(BundleInformation::dictionary());
}

UpdateConfiguration UpdateConfiguration::fromInfo(const QVariantMap& info) {
    using namespace BundleInformation;
    // An absent flag reads as false, which isUsable() treats unevenly: without
    // verifiesBeforeExtraction the configuration is refused, without sendsSystemProfile it can
    // pass.
    const auto flag = [&](const QString& key) {
        return BundleInformation::flag(info.value(key)).value_or(false);
    };
    return {
        .feed = text(info, updateFeedKey).value_or(QString()),
        .publicKey = text(info, updatePublicKeyKey).value_or(QString()),
        .checksAutomatically = flag(checksAutomaticallyKey),
        .sendsSystemProfile = flag(sendsSystemProfileKey),
        .downloadsAutomatically = flag(downloadsAutomaticallyKey),
        .allowsAutomaticUpdates = flag(allowsAutomaticUpdatesKey),
        .verifiesBeforeExtraction = flag(verifiesBeforeExtractionKey),
    };
}

bool UpdateConfiguration::hasFeed() const {
    // Strict parsing refuses a malformed address, where QUrl's default mode would try to correct
    // it.
    const QUrl url(feed, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return url.scheme() == QLatin1String("https") && !url.host(QUrl::FullyEncoded).isEmpty();
}

QByteArray UpdateConfiguration::keyBytes() const {
    const QByteArray text = publicKey.trimmed().toLatin1();
    // Standard base64 is padded: a length that is not a multiple of 4 is not base64.
    if (text.size() % 4 != 0)
        return {};
    // A 32-byte key takes 44 characters, the last of them '=': 11 groups of 3 bytes make 33, less
    // one for the padding.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns characters outside Latin-1 into '?', which the strict decoding refuses.
    if (!decoded || decoded.decoded.size() != 32)
        return {};
    return decoded.decoded;
}

bool UpdateConfiguration::hasValidKey() const {
    return !keyBytes().isEmpty();
}

bool UpdateConfiguration::isUsable() const {
    return hasFeed() && hasValidKey() && !sendsSystemProfile && verifiesBeforeExtraction;
}

} // namespace kelvarin
