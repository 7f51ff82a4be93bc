#pragma once

#include "CrashReports/CrashConsent.h"
#include "CrashReports/CrashReport.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kelvarin {

// Sends one request and hands back the HTTP status, or why there is none.
class CrashTransport {
public:
    using Done = std::function<void(std::expected<int, QString>)>;
    virtual ~CrashTransport() = default;
    virtual void post(const QNetworkRequest& request, const QByteArray& body, Done done) = 0;
    // Stops the request in flight, if any; its Done then reports a failure.
    virtual void abort() = 0;
};

// Qt Network, following no redirect: Qt would turn a redirected POST into a GET and report
// that GET's answer as the delivery's.
class NetworkCrashTransport final : public CrashTransport {
public:
    NetworkCrashTransport();
    ~NetworkCrashTransport() override;
    void post(const QNetworkRequest& request, const QByteArray& body, Done done) override;
    void abort() override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> inFlight_;
};

// One HTTP POST per report to "/api/crash" on the maker's web host.
class CrashSender final {
public:
    static constexpr int timeoutMs = 15'000;

    CrashSender(std::optional<QUrl> endpoint, std::shared_ptr<CrashTransport> transport);

    // "/api/crash" on the build's crash host; none when the build names no host.
    static std::optional<QUrl> defaultEndpoint();
    // Only an https address with a host is an endpoint; anything else counts as none.
    static std::optional<QUrl> endpoint(const QUrl& url);
    static std::shared_ptr<CrashTransport> defaultTransport();

    const std::optional<QUrl>& endpoint() const { return endpoint_; }
    // Calls `done` once, possibly before returning (no endpoint, a report that cannot be encoded).
    void send(const CrashReport& report, std::function<void(CrashDelivery)> done) const;
    void abort() const;

private:
    std::optional<QUrl> endpoint_;
    std::shared_ptr<CrashTransport> transport_;
};

} // namespace kelvarin
