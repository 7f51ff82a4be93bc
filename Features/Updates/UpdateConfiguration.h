#pragma once

#include <QString>
#include <QVariantMap>

namespace kelvarin {

// Where updates come from, which key signs them and how the update component may behave; read
// once at start-up from the bundle information.
struct UpdateConfiguration {
    QString feed;
    QString publicKey;
    bool checksAutomatically = false;
    bool sendsSystemProfile = false;
    bool downloadsAutomatically = false;
    bool allowsAutomaticUpdates = false;
    bool verifiesBeforeExtraction = false;

    friend bool operator==(const UpdateConfiguration&, const UpdateConfiguration&) = default;

    // A secure address on the maker's update host; never read at run time, and loading never
    // falls back to it.
    static const QString builtInFeed;
    static const QString builtInPublicKey;

    static UpdateConfiguration load();
    // A text field takes only text, a flag only a boolean; nothing is trimmed or checked here.
    static UpdateConfiguration fromInfo(const QVariantMap& info);

    // An https address with a host, exactly as stored.
    bool hasFeed() const;
    // The key, trimmed, decodes as strict base64 to exactly 32 bytes.
    bool hasValidKey() const;
    bool isUsable() const;
    // The decoded key, empty unless hasValidKey().
    QByteArray keyBytes() const;
};

} // namespace kelvarin
