#include "http/http_router.h"

#include "http/cross_site_check.h"

namespace {

QCoro::Task<HttpResponse> answerAtOnce(HttpResponse response)
{
    co_return response;
}

// A request that changes something, sent by a page of another site, never reaches its handler: a form
// elsewhere must not act with a staff member's link.
HttpRouter::Handler refusingOtherSites(HttpRouter::Handler handler)
{
    return [handler = std::move(handler)](const HttpRequest &request) {
        if (comesFromAnotherSite(request))
            return answerAtOnce(HttpResponse::text(403, "Forbidden: cross-site request"));
        return handler(request);
    };
}

} // namespace

void HttpRouter::add(HttpRequest::Method method, const QString &pattern, Handler handler, Effect effect)
{
    if (method != HttpRequest::Method::Get && method != HttpRequest::Method::Head)
        handler = refusingOtherSites(std::move(handler));
    Route route {method, pattern, std::move(handler), {}, effect == Effect::changesState};
    const QStringList parts = pattern.split(u'/');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        Route::Segment segment;
        if (part.startsWith(u'<') && part.endsWith(u'>')) {
            const qsizetype bar = part.indexOf(u'|');
            const QString expression = bar < 0 ? QStringLiteral("[^/]+") : part.mid(bar + 1, part.size() - bar - 2);
            segment.parameter = QRegularExpression(QRegularExpression::anchoredPattern(expression));
            segment.parameter->optimize();
        } else {
            segment.literal = part.toUtf8();
        }
        route.segments.push_back(std::move(segment));
    }
    m_routes.push_back(std::move(route));
}

const HttpRouter::Route *HttpRouter::match(HttpRequest &request) const
{
    const HttpRequest::Method method
        = request.method == HttpRequest::Method::Head ? HttpRequest::Method::Get : request.method;
    const QByteArrayView path(request.path);
    if (!path.startsWith('/'))
        return nullptr;
    for (const Route &route : m_routes) {
        if (route.method != method)
            continue;
        QStringList parameters;
        qsizetype position = 1;
        bool matched = true;
        for (std::size_t i = 0; i < route.segments.size() && matched; ++i) {
            if (position > path.size()) {
                matched = false;
                break;
            }
            qsizetype end = path.indexOf('/', position);
            const bool last = i + 1 == route.segments.size();
            if (end < 0)
                end = path.size();
            else if (last)
                matched = false; // more segments than the route has
            const QByteArrayView segment = path.sliced(position, end - position);
            const Route::Segment &expected = route.segments[i];
            if (expected.parameter) {
                const QString text = QString::fromUtf8(segment);
                if (text.isEmpty() || !expected.parameter->match(text).hasMatch())
                    matched = false;
                else
                    parameters.append(text);
            } else if (segment != QByteArrayView(expected.literal)) {
                matched = false;
            }
            position = end + 1;
        }
        if (matched && position == path.size() + 1) {
            request.pathParameters = std::move(parameters);
            return &route;
        }
    }
    return nullptr;
}
