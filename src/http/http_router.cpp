/*
 * Keeps the table of routes and finds the one that answers a request. add compiles a pattern into
 * segments once, and matchesPath compares them with the path for both match and allowedMethods.
 * The check for other sites is wrapped around the stored handler, so it runs when the handler is
 * called, not while matching; match does not look at changesState either.
 */
#include "http/http_router.h"

#include "http/cross_site_check.h"

namespace {

// Gives a ready answer the task type a handler must return. The response is taken by value, so it
// lives in the coroutine's own frame.
QCoro::Task<HttpResponse> answerAtOnce(HttpResponse response)
{
    co_return response;
}

// A request that changes something, sent by a page of another site, never reaches its handler: a form
// elsewhere must not act with a staff member's link.
HttpRouter::Handler refusingOtherSites(HttpRouter::Handler handler, std::shared_ptr<const HttpRouter::Refusal> refusal)
{
    // The refusal is reached through the shared pointer at each call, so a later
    // setOtherSiteRefusal also changes handlers wrapped earlier.
    return [handler = std::move(handler), refusal = std::move(refusal)](const HttpRequest &request) {
        if (comesFromAnotherSite(request)) {
            HttpResponse answer = (*refusal)(request);
            answer.status = 403;
            return answerAtOnce(std::move(answer));
        }
        return handler(request);
    };
}

QByteArray methodName(HttpRequest::Method method)
{
    switch (method) {
    case HttpRequest::Method::Get:
        return "GET";
    case HttpRequest::Method::Head:
        return "HEAD";
    case HttpRequest::Method::Post:
        return "POST";
    case HttpRequest::Method::Other:
        break;
    }
    return {};
}

} // namespace

HttpRouter::HttpRouter()
    : m_otherSiteRefusal(std::make_shared<Refusal>(
        [](const HttpRequest &) { return HttpResponse::text(403, "Forbidden: cross-site request"); }))
{
}

void HttpRouter::add(HttpRequest::Method method, const QString &pattern, Handler handler, Effect effect)
{
    // The method alone decides for POST and Other, whatever effect is given. A GET is wrapped only
    // for changesStateOwnPagesOnly; with changesState it stays open to other sites.
    if ((method != HttpRequest::Method::Get && method != HttpRequest::Method::Head)
        || effect == Effect::changesStateOwnPagesOnly)
        handler = refusingOtherSites(std::move(handler), m_otherSiteRefusal);
    Route route {method, pattern, std::move(handler), {}, effect != Effect::readOnly};
    const QStringList parts = pattern.split(u'/');
    // Starts at 1 because the split leaves an empty text before the leading slash: "/a/b" gives
    // "", "a", "b". As the split comes first, a parameter's expression cannot contain a slash.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        Route::Segment segment;
        if (part.startsWith(u'<') && part.endsWith(u'>')) {
            const qsizetype bar = part.indexOf(u'|');
            // For "<id|\d+>" the size is 8 and the bar at 3, so mid(4, 3) yields "\d+". Only the
            // first bar separates, so the expression may hold alternatives of its own.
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

bool HttpRouter::matchesPath(const Route &route, QByteArrayView path, QStringList *parameters)
{
    if (!path.startsWith('/'))
        return false;
    qsizetype position = 1;
    for (std::size_t i = 0; i < route.segments.size(); ++i) {
        // The path ran out before the route did: for "/a" against "/a/b", position is 3 after the
        // first segment and the size is 2.
        if (position > path.size())
            return false;
        qsizetype end = path.indexOf('/', position);
        const bool last = i + 1 == route.segments.size();
        if (end < 0)
            end = path.size();
        else if (last)
            return false; // more segments than the route has
        const QByteArrayView segment = path.sliced(position, end - position);
        const Route::Segment &expected = route.segments[i];
        if (expected.parameter) {
            // Nothing is decoded here, so the expression sees, and the handler receives, the
            // segment still percent-encoded.
            const QString text = QString::fromUtf8(segment);
            if (text.isEmpty() || !expected.parameter->match(text).hasMatch())
                return false;
            if (parameters)
                parameters->append(text);
        } else if (segment != QByteArrayView(expected.literal)) {
            return false;
        }
        position = end + 1;
    }
    // After the last segment position stands one past the end, as if a slash followed: "/a/b" has
    // size 4 and ends at 5.
    return position == path.size() + 1;
}

const HttpRouter::Route *HttpRouter::match(HttpRequest &request) const
{
    const HttpRequest::Method method
        = request.method == HttpRequest::Method::Head ? HttpRequest::Method::Get : request.method;
    for (const Route &route : m_routes) {
        if (route.method != method)
            continue;
        // A new list for each route, since matchesPath may append values before a later segment
        // fails.
        QStringList parameters;
        if (matchesPath(route, QByteArrayView(request.path), &parameters)) {
            request.pathParameters = std::move(parameters);
            // Points into m_routes, so it holds only until the next add or clear.
            return &route;
        }
    }
    return nullptr;
}

QByteArray HttpRouter::allowedMethods(const HttpRequest &request) const
{
    QList<QByteArray> methods;
    const auto allow = [&methods](const QByteArray &name) {
        // Several routes may share a path and method, yet each name is listed once, in
        // registration order.
        if (!methods.contains(name))
            methods.append(name);
    };
    for (const Route &route : m_routes) {
        if (!matchesPath(route, QByteArrayView(request.path), nullptr))
            continue;
        allow(methodName(route.method));
        // A GET that changes something answers no HEAD.
        if (route.method == HttpRequest::Method::Get && !route.changesState)
            allow("HEAD");
    }
    return methods.join(", ");
}
