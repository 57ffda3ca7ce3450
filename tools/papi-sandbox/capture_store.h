#pragma once

#include "sandbox_reply.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One request received on a capture URL "/<token>".
struct CapturedRequest {
    quint64 sequence = 0;
    QString uuid;
    QString token;
    QString method;
    QString url;
    QString ip;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QDateTime createdAt;
};

// The webhook-capture service: keeps every request posted to a capture token and lists them back
// through GET /token/<token>/requests (newest first by default, 50 per page, searchable), guarded by the
// "Api-Key" header.
class CaptureStore {
public:
    explicit CaptureStore(QString apiKey);

    static bool isValidToken(const QString &token);

    // Stores the request and returns its uuid.
    QString capture(const QString &token, const QString &method, const QString &url, const QString &ip,
        const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body);

    // Answers a listing request: the query keys "sorting" ("newest" or "oldest"), "page" (from 1),
    // "per_page" (1 to 100, default 50) and "query" (search expression: field:"value" terms joined by
    // blanks or AND; fields content, method, url, ip, user_agent, uuid; a bare term searches content and url).
    SandboxReply list(const QString &token, const QByteArray &apiKey, const QUrlQuery &query) const;

    qsizetype count(const QString &token) const;
    void clear(const QString &token);

    // Behaviour of the listing: "normal", "fail500", "notJson" or "hang".
    static QStringList modeNames();
    void setMode(const QString &mode);
    const QString &mode() const { return m_mode; }

private:
    QString m_apiKey;
    QString m_mode = QStringLiteral("normal");
    quint64 m_nextSequence = 1;
    QDateTime m_lastCreatedAt;
    QHash<QString, QList<CapturedRequest>> m_requests;
};
