#pragma once

#include "models/webhook_site_payload_record.h"
#include "papi/http_exchange.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

// Client of the capture service's request-listing API: reads back the notifications Papi posted.
class WebhookSiteService {
public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPages = 3;
    static constexpr int kLookupPageSize = 20;

    using QueryParameters = QList<QPair<QString, QString>>;

    explicit WebhookSiteService(std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout);

    // This merchant's JSON notifications among the 150 newest captured requests, oldest first.
    QCoro::Task<QList<WebhookSitePayloadRecord>> listRecentJsonPayloads(
        QString clientName, QString apiKey, QString retrievalUrl);
    // The newest captured notification that names the reference as a merchant reference, with the
    // capture's id and time (so that it can be stored like the listed ones), if any.
    QCoro::Task<std::optional<WebhookSitePayloadRecord>> findLatestRecord(
        QString paymentReference, QString apiKey, QString retrievalUrl);
    // The newest captured notification that names the reference as a merchant reference, if any.
    QCoro::Task<std::optional<nlohmann::ordered_json>> findLatestJsonPayload(
        QString paymentReference, QString apiKey, QString retrievalUrl);

    // The listing address for a capture URL ("/<token>") or a listing URL ("/token/<token>/requests"),
    // with the query replaced by the given parameters. Raises "URL Captahook invalide." otherwise.
    static QUrl requestsUri(const QString &retrievalUrl, const QueryParameters &parameters);
    // The rows of one listing answer (the object elements of "data").
    static QList<nlohmann::ordered_json> readRows(const HttpAnswer &answer);
    // The JSON object carried by a row's "content", or nothing.
    static std::optional<nlohmann::ordered_json> tryDecodeJsonPayload(const nlohmann::ordered_json &row);
    // The trimmed, non-blank merchant references a notification names.
    static QSet<QString> merchantReferenceCandidates(const nlohmann::ordered_json &notification);

private:
    static QUrl requestsBaseUri(const QUrl &url);
    QCoro::Task<QList<nlohmann::ordered_json>> fetchRows(QNetworkAccessManager &client, QUrl url, QString apiKey);

    std::chrono::milliseconds m_transferTimeout;
};
