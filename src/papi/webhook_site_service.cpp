/*
 * Reads captured webhook requests back over HTTP and picks out the JSON notifications among them.
 * Each lookup builds a listing address with requestsUri, gets its rows through fetchRows and
 * readRows, and unwraps the "content" of a row with tryDecodeJsonPayload. The text search sent to
 * the service only narrows the rows; the client name or reference is then compared exactly. Rows
 * whose content is not a matching JSON object are skipped, whereas a member that should be text
 * but has another type raises.
 */
#include "papi/webhook_site_service.h"

#include "common/errors.h"

#include <QNetworkAccessManager>

#include <algorithm>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;

const QString kInvalidUrl = QStringLiteral("URL Captahook invalide.");

[[noreturn]] void listingTypeError(const std::string &what)
{
    throw std::runtime_error("Type error in the Captahook listing: " + what);
}

// A member that must be a string when present; null counts as absent.
std::optional<QString> optionalCaptureText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        listingTypeError(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(found->get<std::string>());
}

// Asks for a quoted phrase in the content field: abc becomes content:"abc".
QString searchExpression(const QString &value)
{
    return QStringLiteral("content:\"") + value + QStringLiteral("\"");
}

// "2026-12-15T10:00:00", "2026-12-15 10:00:00.123", "...Z", "...+03:00": local unless a zone is named.
std::optional<QDateTime> parseReceivedAt(QString text)
{
    text = text.trimmed();
    // Index 10 is the character after a date such as 2026-12-15; the size test keeps at() within
    // the text.
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without a zone stays local time. A named zone is converted, so 10:00 at +03:00 becomes
    // 07:00 UTC.
    if (parsed.timeSpec() == Qt::LocalTime)
        return parsed;
    return parsed.toUTC();
}

} // namespace

WebhookSiteService::WebhookSiteService(std::chrono::milliseconds transferTimeout)
    : m_transferTimeout(transferTimeout)
{
}

QUrl WebhookSiteService::requestsBaseUri(const QUrl &url)
{
    // Blank segments from leading, doubled or trailing slashes are dropped, so "/abc/" counts as
    // one segment.
    QStringList segments;
    for (const QString &segment : url.path().split(u'/'))
        if (!segment.trimmed().isEmpty())
            segments.append(segment.trimmed());

    // A lone segment is taken as the token: "/abc" becomes "/token/abc/requests", with the scheme,
    // host and port kept.
    if (segments.size() == 1) {
        QUrl listing = url;
        listing.setPath(QStringLiteral("/token/") + segments.first() + QStringLiteral("/requests"));
        return listing;
    }
    // Already a listing address, returned as it is. Three segments are the minimum, so
    // "/token/requests", which has no token between the two words, is refused.
    if (segments.size() >= 3 && segments.first() == QLatin1String("token")
        && segments.last() == QLatin1String("requests"))
        return url;
    throw StateError(kInvalidUrl);
}

QUrl WebhookSiteService::requestsUri(const QString &retrievalUrl, const QueryParameters &parameters)
{
    const QUrl parsed(retrievalUrl.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid())
        throw StateError(kInvalidUrl);
    QUrl url = requestsBaseUri(parsed);

    // Keys and values are encoded by hand so that "&", "=", "+" or a quote inside a value reaches
    // the service as data, not as query syntax.
    QByteArray query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    // Percent-encoded text is pure ASCII, so the Latin-1 conversion loses nothing.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QList<Json> WebhookSiteService::readRows(const HttpAnswer &answer)
{
    // Decoded before the status is looked at: an error answer with invalid UTF-8 raises the
    // decoding error, not the StateError.
    const QString text = decodeUtf8Strictly(answer.body);
    if (!answer.isSuccess())
        throw StateError(QStringLiteral("Impossible de lire les notifications Captahook."));
    // A blank body counts as an empty object, which has no "data" and so gives an empty list.
    const Json body = text.trimmed().isEmpty() ? Json::object() : Json::parse(text.toStdString());
    if (!body.is_object())
        listingTypeError("the body is not an object");

    QList<Json> rows;
    const auto data = body.find("data");
    if (data == body.end() || data->is_null())
        return rows;
    if (!data->is_array())
        listingTypeError("\"data\" is not a list");
    for (const Json &element : *data)
        if (element.is_object())
            rows.append(element);
    return rows;
}

std::optional<Json> WebhookSiteService::tryDecodeJsonPayload(const Json &row)
{
    const std::optional<QString> content = optionalCaptureText(row, "content");
    if (!content || content->trimmed().isEmpty())
        return std::nullopt;
    // The last argument turns parse exceptions off: bad JSON comes back as a discarded value, so
    // one unrelated capture does not end the whole listing.
    Json decoded = Json::parse(content->toStdString(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return std::nullopt;
    return decoded;
}

QSet<QString> WebhookSiteService::merchantReferenceCandidates(const Json &notification)
{
    QSet<QString> candidates;
    // A notification may name several references, and callers accept a match on any of them. A
    // member that is not a string is passed over here, where optionalCaptureText would raise.
    for (const char *key : {"merchantPaymentReference", "paymentReference", "reference", "merchantReference"}) {
        const auto found = notification.find(key);
        if (found != notification.end() && found->is_string()) {
            const QString value = QString::fromStdString(found->get<std::string>()).trimmed();
            if (!value.isEmpty())
                candidates.insert(value);
        }
    }
    return candidates;
}

// The client is held by reference across the await, so the caller's HttpClient must outlive this
// task; the address and key are the coroutine's own copies.
QCoro::Task<QList<Json>> WebhookSiteService::fetchRows(QNetworkAccessManager &client, QUrl url, QString apiKey)
{
    HttpExchangeRequest exchange;
    exchange.method = "GET";
    exchange.url = url;
    exchange.headers = {{"accept", "application/json"}};
    // The key is optional: a blank one sends no Api-Key header at all.
    if (!apiKey.trimmed().isEmpty())
        exchange.headers.append({"Api-Key", apiKey.trimmed().toUtf8()});
    exchange.transferTimeout = m_transferTimeout;
    // A capture URL typed with "http://" is commonly moved to "https://": follow that, never the reverse,
    // and never hand the API key to another host.
    exchange.maxRedirects = kSafeRedirectLimit;
    exchange.secretHeaders = {"Api-Key"};
    HttpAnswer answer;
    // Only connection failures are reworded for the user; other exceptions pass through unchanged.
    try {
        answer = co_await httpExchange(client, std::move(exchange));
    } catch (const ConnectionFailure &failure) {
        throw StateError(QStringLiteral("Connexion a Captahook impossible: ") + failure.message());
    }
    co_return readRows(answer);
}

// Walks up to three pages of 50 rows, newest first, keeps those whose JSON names exactly this
// client, and sorts the result oldest first. Records are not de-duplicated by uuid here. A failure
// on a later page raises and discards what earlier pages gave.
QCoro::Task<QList<WebhookSitePayloadRecord>> WebhookSiteService::listRecentJsonPayloads(
    QString clientName, QString apiKey, QString retrievalUrl)
{
    const QString name = clientName.trimmed();
    if (name.isEmpty())
        throw StateError(QStringLiteral("Le clientName Papi est manquant."));

    const HttpClient client = newHttpClient();
    QList<WebhookSitePayloadRecord> records;
    for (int page = 1; page <= kMaxPages; ++page) {
        // An invalid retrieval address raises here on the first pass, before a request goes out.
        const QUrl url = requestsUri(retrievalUrl,
            {
                {QStringLiteral("sorting"), QStringLiteral("newest")},
                {QStringLiteral("page"), QString::number(page)},
                {QStringLiteral("per_page"), QString::number(kPageSize)},
                {QStringLiteral("query"), searchExpression(name)},
            });
        const QList<Json> rows = co_await fetchRows(*client, url, apiKey);
        if (rows.isEmpty())
            break;
        for (const Json &row : rows) {
            std::optional<Json> notification = tryDecodeJsonPayload(row);
            if (!notification)
                continue;
            // The search can also hit the name elsewhere in the content, so the member itself is
            // compared, trimmed and case-sensitive.
            if (optionalCaptureText(*notification, "clientName").value_or(QString()).trimmed() != name)
                continue;
            const QString uuid = optionalCaptureText(row, "uuid").value_or(QString()).trimmed();
            // Keeps the rule that a record's webhookRequestUuid is never empty.
            if (uuid.isEmpty())
                continue;
            // A missing or unreadable time leaves the field empty, and the record is still kept.
            const std::optional<QString> createdAt = optionalCaptureText(row, "created_at");
            records.append(
                {uuid, std::move(*notification), createdAt ? parseReceivedAt(*createdAt) : std::optional<QDateTime>()});
        }
        // A short page is taken as the last one: 50 rows and then 12 cost two requests, not three.
        if (rows.size() < kPageSize)
            break;
    }

    // A record without a time counts as 0, the 1970 epoch, and so comes before those with a
    // present-day time.
    const auto sortKey = [](const WebhookSitePayloadRecord &record) {
        return record.webhookReceivedAt ? record.webhookReceivedAt->toMSecsSinceEpoch() : qint64(0);
    };
    // The stable sort leaves records with equal keys, including those without a time, in the order
    // the listing gave them.
    std::stable_sort(records.begin(), records.end(),
        [&](const auto &left, const auto &right) { return sortKey(left) < sortKey(right); });
    co_return records;
}

// Reads a single page of 20 rows and relies on the newest-first order it asks for: the first row
// that fits wins, and times are not compared.
QCoro::Task<std::optional<WebhookSitePayloadRecord>> WebhookSiteService::findLatestRecord(
    QString paymentReference, QString apiKey, QString retrievalUrl)
{
    const QString reference = paymentReference.trimmed();
    if (reference.isEmpty())
        throw StateError(QStringLiteral("La reference de paiement Papi est manquante."));
    const QUrl url = requestsUri(retrievalUrl,
        {
            {QStringLiteral("sorting"), QStringLiteral("newest")},
            {QStringLiteral("per_page"), QString::number(kLookupPageSize)},
            {QStringLiteral("query"), searchExpression(reference)},
        });

    const HttpClient client = newHttpClient();
    const QList<Json> rows = co_await fetchRows(*client, url, apiKey);
    for (const Json &row : rows) {
        std::optional<Json> notification = tryDecodeJsonPayload(row);
        // Exact match on a whole reference: a search for "PAY-1" may also return a row naming
        // "PAY-12", which is dropped here.
        if (!notification || !merchantReferenceCandidates(*notification).contains(reference))
            continue;
        const QString uuid = optionalCaptureText(row, "uuid").value_or(QString()).trimmed();
        if (uuid.isEmpty())
            continue; // cannot be stored: the next one may
        const std::optional<QString> createdAt = optionalCaptureText(row, "created_at");
        co_return WebhookSitePayloadRecord {
            uuid, std::move(*notification), createdAt ? parseReceivedAt(*createdAt) : std::optional<QDateTime>()};
    }
    // Finding nothing is a normal result, unlike a failed request, which raises.
    co_return std::nullopt;
}

// Same search as findLatestRecord, but it returns the bare JSON and does not look at the uuid, so
// it can return a notification that findLatestRecord passes over.
QCoro::Task<std::optional<Json>> WebhookSiteService::findLatestJsonPayload(
    QString paymentReference, QString apiKey, QString retrievalUrl)
{
    const QString reference = paymentReference.trimmed();
    const QUrl url = requestsUri(retrievalUrl,
        {
            {QStringLiteral("sorting"), QStringLiteral("newest")},
            {QStringLiteral("per_page"), QString::number(kLookupPageSize)},
            {QStringLiteral("query"), searchExpression(reference)},
        });
    // Tested after the address is built, so when both are wrong the invalid-address error is the
    // one raised.
    if (reference.isEmpty())
        throw StateError(QStringLiteral("La reference de paiement Papi est manquante."));

    const HttpClient client = newHttpClient();
    const QList<Json> rows = co_await fetchRows(*client, url, apiKey);
    for (const Json &row : rows) {
        std::optional<Json> notification = tryDecodeJsonPayload(row);
        if (notification && merchantReferenceCandidates(*notification).contains(reference))
            co_return notification;
    }
    co_return std::nullopt;
}
