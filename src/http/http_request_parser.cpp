#include "http/http_request_parser.h"

#include <QByteArrayView>
#include <QUrl>

#include <cstring>

namespace {

bool iequals(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A header name is a token: letters, digits and a few marks, nothing else (no blank before the colon).
bool isToken(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

// A header value holds visible characters, blanks and tabs; no other control character.
bool isFieldValue(QByteArrayView value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

HttpRequest::Method methodOf(unsigned method)
{
    switch (method) {
    case HTTP_GET:
        return HttpRequest::Method::Get;
    case HTTP_HEAD:
        return HttpRequest::Method::Head;
    case HTTP_POST:
        return HttpRequest::Method::Post;
    default:
        return HttpRequest::Method::Other;
    }
}

// Browsers announce speculative requests with one of these headers; their values name the purpose.
bool announcesPrefetch(const QByteArray &name, const QByteArray &value)
{
    const bool purposeHeader = iequals(name, "sec-purpose") || iequals(name, "purpose") || iequals(name, "x-purpose")
        || iequals(name, "x-moz");
    if (!purposeHeader)
        return false;
    const QByteArray lower = value.toLower();
    return lower.contains("prefetch") || lower.contains("preview") || lower.contains("prerender");
}

// The host and the port ("" when none is stated) of a Host header value: "name", "name:port", "[v6]",
// "[v6]:port".
std::pair<QByteArray, QByteArray> splitHost(const QByteArray &host)
{
    const qsizetype colon = host.lastIndexOf(':');
    if (colon < 0 || (host.startsWith('[') && colon < host.lastIndexOf(']')))
        return {host, {}};
    return {host.first(colon), host.sliced(colon + 1)};
}

// True when `part` (a path, or a query when `inQuery`) reads the same once normalised as an address: only
// characters that stand for themselves there, no escape to decode or character to escape.
bool isNormalTarget(QByteArrayView part, bool inQuery)
{
    for (const char c : part) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
        switch (c) {
        case '"':
        case '#':
        case '%':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return false;
        case '?':
            if (!inQuery)
                return false;
            break;
        default:
            break;
        }
    }
    return inQuery || part.startsWith('/');
}

HttpRequestParser *self(http_parser *parser)
{
    return static_cast<HttpRequestParser *>(parser->data);
}

} // namespace

const http_parser_settings &HttpRequestParser::settings()
{
    static const http_parser_settings settings = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_message_begin = &HttpRequestParser::onMessageBegin;
        s.on_url = &HttpRequestParser::onUrl;
        s.on_header_field = &HttpRequestParser::onHeaderField;
        s.on_header_value = &HttpRequestParser::onHeaderValue;
        s.on_headers_complete = &HttpRequestParser::onHeadersComplete;
        s.on_body = &HttpRequestParser::onBody;
        s.on_message_complete = &HttpRequestParser::onMessageComplete;
        s.on_chunk_header = &HttpRequestParser::onChunkHeader;
        return s;
    }();
    return settings;
}

HttpRequestParser::HttpRequestParser()
{
    http_parser_init(&m_parser, HTTP_REQUEST);
    m_parser.data = this;
}

qsizetype HttpRequestParser::feed(const char *data, qsizetype size, std::optional<Parsed> &completed)
{
    if (m_stage == Stage::Done || size <= 0)
        return 0;
    m_completed = &completed;
    const size_t read = http_parser_execute(&m_parser, &settings(), data, size_t(size));
    m_completed = nullptr;
    const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
    if (error == HPE_PAUSED) {
        // Paused at the end of a request.
        if (!completed || !completed->keepAlive) {
            m_stage = Stage::Done;
            return qsizetype(read);
        }
        http_parser_pause(&m_parser, 0);
    } else if (error != HPE_OK) {
        if (!m_refusal) {
            if (error == HPE_HEADER_OVERFLOW)
                m_refusal = Refusal {431, "Request Header Fields Too Large"};
            else
                m_refusal = Refusal {400, "Bad Request"};
        }
        m_stage = Stage::Done;
        return qsizetype(read);
    }
    if (m_parser.upgrade) {
        // A request offering another protocol was read; it is answered in HTTP/1.1 and the bytes after
        // it are the next request.
        http_parser_init(&m_parser, HTTP_REQUEST);
        m_parser.data = this;
    }
    return qsizetype(read);
}

int HttpRequestParser::refuse(int status, const QByteArray &text)
{
    m_refusal = Refusal {status, text};
    return -1;
}

bool HttpRequestParser::countHeadBytes(size_t length)
{
    m_headBytes += qsizetype(length);
    return m_headBytes <= kMaxHeadBytes;
}

int HttpRequestParser::onMessageBegin(http_parser *parser)
{
    HttpRequestParser &p = *self(parser);
    p.m_request = HttpRequest();
    p.m_target.clear();
    p.m_headBytes = 0;
    p.m_inValue = false;
    p.m_expectsContinue = false;
    p.m_chunkedTotal = 0;
    p.m_stage = Stage::Head;
    ++p.m_requestsBegun;
    return 0;
}

int HttpRequestParser::onUrl(http_parser *parser, const char *at, size_t length)
{
    HttpRequestParser &p = *self(parser);
    if (!p.countHeadBytes(length))
        return p.refuse(431, "Request Header Fields Too Large");
    p.m_target.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::onHeaderField(http_parser *parser, const char *at, size_t length)
{
    HttpRequestParser &p = *self(parser);
    if (!p.countHeadBytes(length + 4))
        return p.refuse(431, "Request Header Fields Too Large");
    if (p.m_stage == Stage::Body)
        return 0; // a trailer after the last chunk: read, not kept
    auto &headers = p.m_request.headers;
    if (headers.empty() || p.m_inValue) {
        if (int(headers.size()) >= kMaxHeaderCount)
            return p.refuse(431, "Request Header Fields Too Large");
        headers.emplace_back();
    }
    headers.back().first.append(at, qsizetype(length));
    p.m_inValue = false;
    return 0;
}

int HttpRequestParser::onHeaderValue(http_parser *parser, const char *at, size_t length)
{
    HttpRequestParser &p = *self(parser);
    if (!p.countHeadBytes(length))
        return p.refuse(431, "Request Header Fields Too Large");
    if (p.m_stage == Stage::Body)
        return 0;
    p.m_request.headers.back().second.append(at, qsizetype(length));
    p.m_inValue = true;
    return 0;
}

int HttpRequestParser::onHeadersComplete(http_parser *parser)
{
    return self(parser)->headersComplete();
}

int HttpRequestParser::headersComplete()
{
    if (m_parser.http_major != 1)
        return refuse(400, "Bad Request");
    HttpRequest &request = m_request;
    int lengths = 0;
    QList<QByteArray> codings;
    bool typeSeen = false;
    for (auto &[name, value] : request.headers) {
        value = value.trimmed();
        if (!isToken(name) || !isFieldValue(value))
            return refuse(400, "Bad Request");
        if (iequals(name, "content-length")) {
            ++lengths;
        } else if (iequals(name, "transfer-encoding")) {
            for (const QByteArray &coding : value.split(','))
                codings.append(coding.trimmed().toLower());
        } else if (iequals(name, "content-type") && !typeSeen) {
            request.contentType = value;
            typeSeen = true;
        } else if (iequals(name, "expect")) {
            m_expectsContinue = iequals(value, "100-continue");
        }
        if (announcesPrefetch(name, value))
            request.isPrefetch = true;
    }
    // Two lengths, or a length and a coding, leave the end of the body open to two readings; a coding
    // other than chunked cannot be undone here.
    if (lengths > 1 || (lengths > 0 && !codings.isEmpty()))
        return refuse(400, "Bad Request");
    if (!codings.isEmpty() && codings != QList<QByteArray> {"chunked"})
        return refuse(400, "Bad Request");
    const bool chunked = !codings.isEmpty();
    if (!chunked && lengths > 0 && m_parser.content_length > quint64(kMaxBodyBytes))
        return refuse(413, "Payload Too Large");

    request.method = methodOf(m_parser.method);
    const char *methodName = http_method_str(static_cast<http_method>(m_parser.method));
    request.methodName = QByteArray::fromRawData(methodName, qsizetype(std::strlen(methodName))); // a static text
    buildAddress();

    const bool hasBody = chunked || (lengths > 0 && m_parser.content_length > 0);
    if (hasBody) {
        // The body grows with what arrives, not with what the head announces.
        m_stage = Stage::Body;
    } else {
        m_expectsContinue = false;
    }
    return 0;
}

void HttpRequestParser::buildAddress()
{
    HttpRequest &request = m_request;
    http_parser_url parts;
    http_parser_url_init(&parts);
    const bool parsed = http_parser_parse_url(m_target.constData(), size_t(m_target.size()),
                            m_parser.method == HTTP_CONNECT ? 1 : 0, &parts)
        == 0;
    const auto field = [&](http_parser_url_fields which) -> std::optional<QByteArray> {
        if (!parsed || !(parts.field_set & (1 << which)))
            return std::nullopt;
        return m_target.sliced(parts.field_data[which].off, parts.field_data[which].len);
    };

    // The address as the client wrote it: the host of an absolute target, or else the Host header; its
    // port only when one is stated.
    QByteArray port;
    if (const auto targetHost = field(UF_HOST)) {
        request.host = *targetHost;
        port = field(UF_PORT).value_or(QByteArray());
    } else if (const auto header = request.header("host")) {
        std::tie(request.host, port) = splitHost(*header);
    }
    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    if (portOk && portNumber >= 0 && portNumber <= 65535)
        request.port = portNumber;

    const std::optional<QByteArray> path = field(UF_PATH);
    const std::optional<QByteArray> query = field(UF_QUERY);
    request.hasQuery = query.has_value();
    if ((!path || isNormalTarget(*path, false)) && (!query || isNormalTarget(*query, true))) {
        // Already in the form the address reader would give: taken as it is.
        request.path = path.value_or(QByteArray());
        request.query = query.value_or(QByteArray());
        return;
    }
    QUrl url;
    if (path)
        url.setPath(QString::fromUtf8(*path), QUrl::TolerantMode);
    if (query)
        url.setQuery(QString::fromUtf8(*query), QUrl::TolerantMode);
    request.path = url.path(QUrl::FullyEncoded).toUtf8();
    request.query = url.query(QUrl::FullyEncoded).toUtf8();
}

int HttpRequestParser::onBody(http_parser *parser, const char *at, size_t length)
{
    HttpRequestParser &p = *self(parser);
    if (p.m_request.body.size() + qsizetype(length) > kMaxBodyBytes)
        return p.refuse(413, "Payload Too Large");
    p.m_request.body.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::onChunkHeader(http_parser *parser)
{
    HttpRequestParser &p = *self(parser);
    p.m_chunkedTotal += qint64(std::min<quint64>(parser->content_length, quint64(kMaxBodyBytes) + 1));
    if (p.m_chunkedTotal > kMaxBodyBytes)
        return p.refuse(413, "Payload Too Large");
    return 0;
}

int HttpRequestParser::onMessageComplete(http_parser *parser)
{
    HttpRequestParser &p = *self(parser);
    const bool keepAlive = http_should_keep_alive(parser) != 0;
    p.m_completed->emplace(Parsed {std::move(p.m_request), keepAlive});
    p.m_request = HttpRequest();
    p.m_target.clear();
    p.m_stage = Stage::Idle;
    // One request at a time: the caller decides when to read on.
    http_parser_pause(parser, 1);
    return 0;
}
