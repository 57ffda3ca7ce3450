#pragma once

#include "http/http_request.h"

#include <QByteArray>

#include <http_parser.h>

#include <optional>

// Reads the requests of one connection from its bytes, each byte once, with the HTTP/1.1 parser of
// libhttp-parser. Whatever could be read two ways is refused rather than guessed: two Content-Length
// headers, Content-Length beside a Transfer-Encoding, a transfer coding other than "chunked", a request
// line or header the parser does not accept. A body larger than kMaxBodyBytes is refused as soon as its
// declared length or its chunks say so, before it is read. Once a request is refused, or one asks to
// close the connection, nothing after it is read.
class HttpRequestParser {
public:
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024;
    // The request line and header lines together, without their line ends.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr int kMaxHeaderCount = 100;

    // Where the stream stands between two calls of feed().
    enum class Stage {
        Idle, // between two requests
        Head, // a request line or header started and not finished
        Body, // the head of a request read, its body not yet whole
        Done, // nothing more will be read: refused, or the last request closes the connection
    };

    struct Parsed {
        HttpRequest request;
        bool keepAlive = true;
    };

    struct Refusal {
        int status = 400;
        QByteArray text;
    };

    HttpRequestParser();
    HttpRequestParser(const HttpRequestParser &) = delete;
    HttpRequestParser &operator=(const HttpRequestParser &) = delete;

    // Reads the bytes up to the end of the first request they complete, which is stored in `completed`;
    // returns how many bytes were read. The caller feeds the rest once it has taken the request.
    qsizetype feed(const char *data, qsizetype size, std::optional<Parsed> &completed);

    Stage stage() const { return m_stage; }
    // Why the stream was refused; nullopt while it was not.
    const std::optional<Refusal> &refusal() const { return m_refusal; }
    // Counts the requests begun so far, the current one included.
    quint64 requestsBegun() const { return m_requestsBegun; }
    // True when the request whose body is awaited announced "Expect: 100-continue".
    bool awaitsContinue() const { return m_stage == Stage::Body && m_expectsContinue; }

private:
    static int onMessageBegin(http_parser *parser);
    static int onUrl(http_parser *parser, const char *at, size_t length);
    static int onHeaderField(http_parser *parser, const char *at, size_t length);
    static int onHeaderValue(http_parser *parser, const char *at, size_t length);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, size_t length);
    static int onMessageComplete(http_parser *parser);
    static int onChunkHeader(http_parser *parser);
    static const http_parser_settings &settings();

    int refuse(int status, const QByteArray &text);
    bool countHeadBytes(size_t length);
    int headersComplete();
    void buildAddress();

    http_parser m_parser;
    Stage m_stage = Stage::Idle;
    std::optional<Refusal> m_refusal;
    quint64 m_requestsBegun = 0;
    std::optional<Parsed> *m_completed = nullptr;

    // The request being read.
    HttpRequest m_request;
    QByteArray m_target;
    qsizetype m_headBytes = 0;
    bool m_inValue = false;
    bool m_expectsContinue = false;
    qint64 m_chunkedTotal = 0;
};
