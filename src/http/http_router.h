#pragma once

#include "http/http_request.h"
#include "http/http_response.h"

#include <QCoroTask>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <vector>

// Routes tried in registration order; the first whose method and path match handles the request. A
// path segment written "<name|pattern>" matches the pattern (the whole segment) and its text is handed
// to the handler in HttpRequest::pathParameters. A route registered for GET answers HEAD too, unless its
// GET changes something: HEAD and prefetches of such a route are refused before it runs. A POST (or any
// other method that is not GET) sent by a page of another site is refused with 403 before it runs, and so
// is a GET that changes something from this server's own pages only (Effect::changesStateOwnPagesOnly);
// the payment returns, reached by navigation from Papi's pages, are not judged so. The refusal's answer is
// the application's to choose (setOtherSiteRefusal), a plain 403 text until it does.
class HttpRouter {
public:
    // The request outlives the handler's task.
    using Handler = std::function<QCoro::Task<HttpResponse>(const HttpRequest &)>;
    // The answer to a request refused as coming from another site (its status is 403 whatever it says).
    using Refusal = std::function<HttpResponse(const HttpRequest &)>;

    HttpRouter();

    enum class Effect {
        readOnly,
        changesState, // a GET reached from other sites too
        changesStateOwnPagesOnly, // a GET followed from this server's pages (or typed, or scanned)
    };

    struct Route {
        HttpRequest::Method method;
        QString pattern;
        Handler handler;

        struct Segment {
            QByteArray literal;
            std::optional<QRegularExpression> parameter;
        };
        std::vector<Segment> segments;
        bool changesState = false;
    };

    void add(HttpRequest::Method method, const QString &pattern, Handler handler, Effect effect = Effect::readOnly);
    // A member function of `owner` as the handler; the owner outlives the router's use of it.
    template <typename Owner>
    void add(HttpRequest::Method method, const QString &pattern, Owner *owner,
        QCoro::Task<HttpResponse> (Owner::*member)(const HttpRequest &), Effect effect = Effect::readOnly)
    {
        add(
            method, pattern, [owner, member](const HttpRequest &request) { return (owner->*member)(request); }, effect);
    }
    void clear() { m_routes.clear(); }
    // Applies to the routes added before and after.
    void setOtherSiteRefusal(Refusal refusal) { *m_otherSiteRefusal = std::move(refusal); }

    // The matching route, with the request's path parameters filled in; nullptr when none matches.
    const Route *match(HttpRequest &request) const;
    // The methods the routes of this path answer ("GET, HEAD, POST"), for a 405; empty for an unknown path.
    QByteArray allowedMethods(const HttpRequest &request) const;

    const std::vector<Route> &routes() const { return m_routes; }

private:
    static bool matchesPath(const Route &route, QByteArrayView path, QStringList *parameters);

    std::vector<Route> m_routes;
    // Shared with the wrapped handlers, which outlive a move of the router.
    std::shared_ptr<Refusal> m_otherSiteRefusal;
};
