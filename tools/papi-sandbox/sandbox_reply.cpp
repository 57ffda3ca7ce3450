/*
 * Builds the SandboxReply values that tell the server what to do with a request. json() and html()
 * end in raw(), and error() gets there through json(). hang() and drop() set just the kind and
 * leave the other fields at their defaults.
 */
#include "sandbox_reply.h"

SandboxReply SandboxReply::json(int status, const nlohmann::ordered_json &document)
{
    return raw(
        status, QByteArrayLiteral("application/json; charset=utf-8"), QByteArray::fromStdString(document.dump()));
}

SandboxReply SandboxReply::raw(int status, const QByteArray &contentType, const QByteArray &body)
{
    SandboxReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    return reply;
}

SandboxReply SandboxReply::html(int status, const QString &page)
{
    return raw(status, QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8());
}

SandboxReply SandboxReply::redirect(const QString &location)
{
    SandboxReply reply;
    // 303 makes the browser fetch the location with GET, although it has just sent a POST.
    reply.status = 303;
    reply.headers.append({QByteArrayLiteral("Location"), location.toUtf8()});
    return reply;
}

SandboxReply SandboxReply::error(int status, const QString &message)
{
    nlohmann::ordered_json document;
    document["success"] = false;
    // A braced list of pairs with string keys becomes a JSON object.
    document["error"] = {{"code", status}, {"message", toJsonText(message)}};
    return json(status, document);
}

SandboxReply SandboxReply::hang()
{
    SandboxReply reply;
    reply.kind = Kind::hang;
    return reply;
}

SandboxReply SandboxReply::drop()
{
    SandboxReply reply;
    reply.kind = Kind::drop;
    return reply;
}
