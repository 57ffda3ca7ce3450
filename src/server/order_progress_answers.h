#pragma once

#include "database/database_helper.h"
#include "payments/order_progress_service.h"
#include "server/table_write_stamp.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The JSON answers of the guests' progress route, kept per attempt token until a payment attempt, an order
// or a table is written, here or by another process. Every open tracking page asks every few seconds and
// an order changes a few times in its life: between two changes an answer costs no database read and no
// JSON building. Unknown tokens are never kept.
class OrderProgressAnswers {
public:
    static constexpr qsizetype kMaxAnswers = 4096;

    explicit OrderProgressAnswers(DatabaseHelper &database);

    // {"payment", "service", "orderNumber", "message"} for the attempt with this token, or nothing when
    // there is none.
    std::optional<QByteArray> answerFor(const QString &attemptToken);

private:
    DatabaseHelper &m_database;
    OrderProgressService m_progress;
    QHash<QString, QByteArray> m_answers;
    TableWriteStamp m_readFrom;
};
