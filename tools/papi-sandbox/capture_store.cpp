/*
 * Keeps captured HTTP requests per token and serves them as a paged, searchable JSON listing.
 * capture() appends each request with a time later than the previous one, so every token's list is
 * already in time order. list() relies on that: it checks mode, key and parameters, filters with
 * parseSearch() and matches(), reverses for newest first, cuts out one page and turns its requests
 * into JSON with rowOf(). The mode set by setMode() makes list() answer with simulated failures,
 * while capturing goes on unaffected.
 */
#include "capture_store.h"

#include "common/clock.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace {

using nlohmann::ordered_json;

constexpr int kDefaultPerPage = 50;
// A larger per_page is refused with a 400, not lowered to this limit.
constexpr int kMaxPerPage = 100;

struct SearchTerm {
    QString field; // empty: content or url
    QString value;
};

// Reads `field:"value"`, `field:value`, `"value"` and `value` terms; "AND" between terms is ignored.
QList<SearchTerm> parseSearch(const QString &expression)
{
    // For example, method:POST AND "a b" gives two terms: field "method" with value "POST", then
    // an empty field with value "a b".
    QList<SearchTerm> terms;
    qsizetype i = 0;
    const qsizetype size = expression.size();
    const auto readValue = [&]() {
        QString value;
        if (i < size && expression.at(i) == u'"') {
            ++i;
            while (i < size && expression.at(i) != u'"') {
                // A backslash is dropped and the character after it kept, so an escaped quote does
                // not end the value.
                if (expression.at(i) == u'\\' && i + 1 < size)
                    ++i;
                value.append(expression.at(i++));
            }
            // With no closing quote this moves i one past size. The loops compare with <, so
            // parsing simply ends.
            ++i; // closing quote
        } else {
            while (i < size && !expression.at(i).isSpace())
                value.append(expression.at(i++));
        }
        return value;
    };
    while (i < size) {
        if (expression.at(i).isSpace()) {
            ++i;
            continue;
        }
        SearchTerm term;
        if (expression.at(i) != u'"') {
            const qsizetype start = i;
            while (i < size && !expression.at(i).isSpace() && expression.at(i) != u':')
                ++i;
            if (i < size && expression.at(i) == u':') {
                term.field = expression.mid(start, i - start).toLower();
                ++i;
            } else {
                i = start;
            }
        }
        term.value = readValue();
        // Only a bare upper-case AND is skipped: "and" is searched for like any other word, and
        // content:AND keeps its value.
        if (term.field.isEmpty() && term.value == QLatin1String("AND"))
            continue;
        terms.append(term);
    }
    return terms;
}

// The first header of that name wins, whatever its case. A missing header and an empty one both
// give an empty string.
QString headerValue(const CapturedRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return {};
}

// Every term must be found, as a case-insensitive substring. An empty list of terms accepts every
// request.
bool matches(const CapturedRequest &request, const QList<SearchTerm> &terms)
{
    const auto contains = [](const QString &haystack, const QString &needle) {
        return haystack.contains(needle, Qt::CaseInsensitive);
    };
    for (const SearchTerm &term : terms) {
        // Stays false for a field name not handled below, so a search with an unknown field
        // selects nothing.
        bool found = false;
        if (term.field.isEmpty())
            found = contains(QString::fromUtf8(request.body), term.value) || contains(request.url, term.value);
        else if (term.field == QLatin1String("content"))
            found = contains(QString::fromUtf8(request.body), term.value);
        else if (term.field == QLatin1String("method"))
            found = contains(request.method, term.value);
        else if (term.field == QLatin1String("url"))
            found = contains(request.url, term.value);
        else if (term.field == QLatin1String("ip"))
            found = contains(request.ip, term.value);
        else if (term.field == QLatin1String("user_agent"))
            found = contains(headerValue(request, "user-agent"), term.value);
        else if (term.field == QLatin1String("uuid"))
            found = contains(request.uuid, term.value);
        if (!found)
            return false;
    }
    return true;
}

// Captured times are written as local time without zone, date and time separated by a blank, with
// milliseconds.
std::string createdAtText(const QDateTime &time)
{
    return toJsonText(time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

ordered_json rowOf(const CapturedRequest &request)
{
    // Names are lower-cased and each holds an array, so a repeated header keeps all its values:
    // "X-A: 1" and "x-a: 2" become "x-a": ["1", "2"].
    ordered_json headers = ordered_json::object();
    for (const auto &[key, value] : request.headers)
        headers[QString::fromUtf8(key).toLower().toStdString()].push_back(toJsonText(QString::fromUtf8(value)));

    const QUrl url(request.url);
    // Null means the URL has no query at all. With a query it is an object, where the last value
    // of a repeated key wins.
    ordered_json query = nullptr;
    if (url.hasQuery()) {
        query = ordered_json::object();
        for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            query[toJsonText(key)] = toJsonText(value);
    }
    ordered_json form = ordered_json::object();
    if (headerValue(request, "content-type").startsWith(QLatin1String("application/x-www-form-urlencoded"))) {
        // QUrlQuery does not read a plus as a blank, so it is replaced first, while real pluses
        // are still encoded: a=1+2%2B3 gives "1 2+3".
        const QUrlQuery fields(QString::fromUtf8(request.body).replace(u'+', u' '));
        for (const auto &[key, value] : fields.queryItems(QUrl::FullyDecoded))
            form[toJsonText(key)] = toJsonText(value);
    }

    ordered_json row;
    row["uuid"] = toJsonText(request.uuid);
    row["type"] = "web";
    row["token_id"] = toJsonText(request.token);
    row["ip"] = toJsonText(request.ip);
    row["hostname"] = toJsonText(url.host());
    row["method"] = toJsonText(request.method);
    row["user_agent"] = toJsonText(headerValue(request, "user-agent"));
    row["content"] = toJsonText(QString::fromUtf8(request.body));
    row["query"] = query;
    row["request"] = form;
    row["headers"] = headers;
    row["url"] = toJsonText(request.url);
    row["size"] = request.body.size();
    row["files"] = ordered_json::array();
    row["created_at"] = createdAtText(request.createdAt);
    row["updated_at"] = createdAtText(request.createdAt);
    row["sorting"] = request.createdAt.toMSecsSinceEpoch();
    return row;
}

// A missing key gives the fallback. A key that is present but empty, not a number, below 1 or too
// large for int gives nullopt, which list() turns into a 400.
std::optional<int> positiveNumber(const QUrlQuery &query, const QString &key, int fallback)
{
    if (!query.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const int value = query.queryItemValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

} // namespace

CaptureStore::CaptureStore(QString apiKey)
    : m_apiKey(std::move(apiKey))
{
}

bool CaptureStore::isValidToken(const QString &token)
{
    // The first character is limited to letters and digits, so "a.b" matches but ".a" and "-a" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._~-]{0,99}$"));
    return pattern.match(token).hasMatch();
}

QString CaptureStore::capture(const QString &token, const QString &method, const QString &url, const QString &ip,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    CapturedRequest request;
    request.sequence = m_nextSequence++;
    request.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.token = token;
    request.method = method;
    request.url = url;
    request.ip = ip;
    request.headers = headers;
    request.body = body;
    // Readers order notifications by this time: two captures never share one.
    request.createdAt = Clock::now();
    // If the clock has not moved on, or went back, take one millisecond more than the last
    // capture: after 1000 ms, a reading of 1000 or 990 becomes 1001. The last time is shared by
    // all tokens.
    if (m_lastCreatedAt.isValid() && request.createdAt <= m_lastCreatedAt)
        request.createdAt = m_lastCreatedAt.addMSecs(1);
    m_lastCreatedAt = request.createdAt;
    m_requests[token].append(request);
    return request.uuid;
}

QStringList CaptureStore::modeNames()
{
    return {QStringLiteral("normal"), QStringLiteral("fail500"), QStringLiteral("notJson"), QStringLiteral("hang")};
}

void CaptureStore::setMode(const QString &mode)
{
    // Checked before the assignment, so an unknown name throws and leaves the current mode in
    // place.
    if (!modeNames().contains(mode))
        throw std::invalid_argument(QStringLiteral("unknown capture mode: %1").arg(mode).toStdString());
    m_mode = mode;
}

qsizetype CaptureStore::count(const QString &token) const
{
    return m_requests.value(token).size();
}

void CaptureStore::clear(const QString &token)
{
    // The sequence counter and last capture time are kept, so captures made after a clear still
    // get later times.
    m_requests.remove(token);
}

SandboxReply CaptureStore::list(const QString &token, const QByteArray &apiKey, const QUrlQuery &query) const
{
    // Tested before the key, so a hang affects every caller. The other two failure modes come
    // after the key checks, so a missing or wrong key still gets its 401 or 403.
    if (m_mode == QLatin1String("hang"))
        return SandboxReply::hang();
    const QString givenKey = QString::fromUtf8(apiKey).trimmed();
    if (givenKey.isEmpty())
        return SandboxReply::error(401, QStringLiteral("Api-Key manquante."));
    if (givenKey != m_apiKey)
        return SandboxReply::error(403, QStringLiteral("Api-Key invalide."));
    if (m_mode == QLatin1String("fail500"))
        return SandboxReply::error(500, QStringLiteral("Erreur interne du service de capture."));
    if (m_mode == QLatin1String("notJson"))
        return SandboxReply::raw(200, QByteArrayLiteral("text/html"), QByteArrayLiteral("<html>Maintenance</html>"));

    const QString sorting = query.hasQueryItem(QStringLiteral("sorting"))
        ? query.queryItemValue(QStringLiteral("sorting")).trimmed()
        : QStringLiteral("oldest");
    if (sorting != QLatin1String("newest") && sorting != QLatin1String("oldest"))
        return SandboxReply::error(400, QStringLiteral("sorting doit valoir newest ou oldest."));
    const std::optional<int> page = positiveNumber(query, QStringLiteral("page"), 1);
    if (!page)
        return SandboxReply::error(400, QStringLiteral("page doit être un nombre entier supérieur à zéro."));
    const std::optional<int> perPage = positiveNumber(query, QStringLiteral("per_page"), kDefaultPerPage);
    if (!perPage || *perPage > kMaxPerPage)
        return SandboxReply::error(400, QStringLiteral("per_page doit être compris entre 1 et 100."));
    // Decoded fully so that quotes, colons and blanks reach the parser as themselves. Without a
    // query parameter there are no terms and every capture of the token is listed.
    const QList<SearchTerm> terms = parseSearch(query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded));

    // Points into m_requests instead of copying the bodies. The pointers are used only within this
    // call, which does not change the map.
    QList<const CapturedRequest *> selected;
    if (const auto found = m_requests.constFind(token); found != m_requests.constEnd()) {
        for (const CapturedRequest &request : found.value()) {
            if (matches(request, terms))
                selected.append(&request);
        }
    }
    if (sorting == QLatin1String("newest"))
        std::reverse(selected.begin(), selected.end());

    const qsizetype total = selected.size();
    // Widened before multiplying, so a high page number does not overflow int. Page 3 at 20 per
    // page starts at index 40; with 45 captures it holds indexes 40 to 44, reported as from 41 to
    // 45, and is the last page since 60 >= 45.
    const qsizetype first = qsizetype(*page - 1) * *perPage;
    ordered_json rows = ordered_json::array();
    for (qsizetype i = first; i < total && i < first + *perPage; ++i)
        rows.push_back(rowOf(*selected.at(i)));

    ordered_json answer;
    answer["data"] = rows;
    answer["total"] = total;
    answer["per_page"] = *perPage;
    answer["current_page"] = *page;
    answer["is_last_page"] = first + *perPage >= total;
    // A page past the end is not an error: it answers 200 with no rows, null bounds and
    // is_last_page true.
    answer["from"] = rows.empty() ? ordered_json(nullptr) : ordered_json(first + 1);
    answer["to"] = rows.empty() ? ordered_json(nullptr) : ordered_json(first + qsizetype(rows.size()));
    return SandboxReply::json(200, answer);
}
