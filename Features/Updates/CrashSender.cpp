/*
 * Posts a crash report as JSON to an https address and turns the outcome into a CrashDelivery.
 * CrashSender checks the endpoint and encodes the report, while the transport does the network
 * work and passes back an HTTP status or an error text. Whatever yields no status becomes retry,
 * which lets the caller keep the report.
 */
#include "Features/Updates/CrashSender.h"

#include "Features/Updates/BundleInformation.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace kelvarin {

NetworkCrashTransport::NetworkCrashTransport() : network_(std::make_unique<QNetworkAccessManager>()) {}

NetworkCrashTransport::~NetworkCrashTransport() = default;

void NetworkCrashTransport::post(const QNetworkRequest& given, const QByteArray& body, Done done) {
    QNetworkRequest request = given;
    // A redirect is not followed, so its own 3xx status reaches the caller.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = network_->post(request, body);
    // Only the latest reply is remembered, so abort() covers one request at a time. The QPointer
    // becomes null once the reply is deleted.
    inFlight_ = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP error such as 500 also sets error(), yet it is a real answer and is passed on as
        // its status. A cancelled transfer counts as a failure even if a status had already
        // arrived.
        if (reply->error() == QNetworkReply::OperationCanceledError || !status.isValid())
            return done(std::unexpected(reply->errorString()));
        done(status.toInt());
    });
}

void NetworkCrashTransport::abort() {
    if (inFlight_)
        inFlight_->abort();
}

// A given address goes through the same check as the default one, so endpoint_ holds an https
// address with a host or nothing.
CrashSender::CrashSender(std::optional<QUrl> endpoint, std::shared_ptr<CrashTransport> transport)
    : endpoint_(endpoint ? CrashSender::endpoint(*endpoint) : std::nullopt),
      transport_(std::move(transport)) {}

std::optional<QUrl> CrashSender::endpoint(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host(QUrl::FullyEncoded).isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> CrashSender::defaultEndpoint() {
    const auto host =
        BundleInformation::text(BundleInformation::dictionary(), BundleInformation::crashReportHostKey);
    if (!host || host->isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // Strict mode leaves the host empty if the text is not a valid host name, and endpoint() then
    // rejects the address.
    url.setHost(*host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/api/crash"));
    return endpoint(url);
}

std::shared_ptr<CrashTransport> CrashSender::defaultTransport() {
    return std::make_shared<NetworkCrashTransport>();
}

void CrashSender::send(const CrashReport& report, std::function<void(CrashDelivery)> done) const {
    if (!endpoint_ || !transport_)
        return done(CrashDelivery::retry);
    const auto body = report.encodedBody();
    if (!body)
        return done(CrashDelivery::retry);
    QNetworkRequest request(*endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Qt aborts the transfer if no bytes move for this long, so a silent server ends in retry and
    // does not hold up the queue.
    request.setTransferTimeout(timeoutMs);
    transport_->post(request, QByteArray::fromStdString(*body),
                     [done = std::move(done)](std::expected<int, QString> status) {
                         done(status ? CrashConsent::classify(*status) : CrashDelivery::retry);
                     });
}

void CrashSender::abort() const {
    if (transport_)
        transport_->abort();
}

} // namespace kelvarin
