// The staff routes of the local web server: the cashier's and the waiters' pages, their actions and
// the revision polling of their scripts. Every one is protected by the token in the query's "token".
#include "services/cashier_dashboard_sync_service.h"
#include "services/local_http_server_service.h"
#include "services/service_dashboard_sync_service.h"
#include <QUrl>

namespace {

const QString kTokenKey = QStringLiteral("token");

nlohmann::ordered_json updateAnswer(const HttpRequest &request, qint64 revision)
{
    qint64 since = -1;
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("since"))) {
        bool ok = false;
        const qint64 parsed = text->trimmed().toLongLong(&ok);
        if (ok)
            since = parsed;
    }
    nlohmann::ordered_json answer;
    answer["revision"] = revision;
    answer["changed"] = since < revision;
    return answer;
}

HttpResponse invalidTokenJson()
{
    return HttpResponse::json(403, {{"error", "invalid-token"}});
}

HttpResponse redirectWithToken(const char *path, const QString &token)
{
    QByteArray location(path);
    location.append("?token=").append(QUrl::toPercentEncoding(token));
    return HttpResponse::redirect(location);
}

} // namespace

QCoro::Task<HttpResponse> LocalHttpServerService::health(const HttpRequest &)
{
    co_return HttpResponse::json(200, {{"status", "ok"}});
}

QCoro::Task<HttpResponse> LocalHttpServerService::cashierUpdates(const HttpRequest &request)
{
    if (!m_cashierTokens.isValidToken(request.queryValue(kTokenKey)))
        co_return invalidTokenJson();
    co_return HttpResponse::json(200, updateAnswer(request, m_cashierSync.revision()));
}

QCoro::Task<HttpResponse> LocalHttpServerService::serviceUpdates(const HttpRequest &request)
{
    if (!m_serviceTokens.isValidToken(request.queryValue(kTokenKey)))
        co_return invalidTokenJson();
    co_return HttpResponse::json(200, updateAnswer(request, m_serviceSync.revision()));
}

QCoro::Task<HttpResponse> LocalHttpServerService::cashierRefresh(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    if (!m_cashierTokens.isValidToken(token))
        co_return HttpResponse::text(403, "Le token caisse fourni est invalide."); // page comes with the pages
    co_return redirectWithToken("/cashier", *token);
}

QCoro::Task<HttpResponse> LocalHttpServerService::serviceRefresh(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    if (!m_serviceTokens.isValidToken(token))
        co_return HttpResponse::text(403, "Le token service fourni est invalide.");
    co_return redirectWithToken("/service", *token);
}
