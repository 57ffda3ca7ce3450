/*
 * Turns a payment attempt's progress into JSON bytes and keeps those bytes per trimmed token. Each
 * request first takes a stamp of the tables involved and drops every kept answer if the stamp has
 * moved, then looks the token up, and reads the database for the progress only on a miss. The
 * stamp has to come before that read, so that a write landing in between shows up as a difference
 * at the next request.
 */
#include "server/order_progress_answers.h"

#include <nlohmann/json.hpp>

namespace {

// An absent text becomes a JSON null, so the key stays in the answer.
nlohmann::ordered_json jsonTextOrNull(const std::optional<QString> &text)
{
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

QByteArray progressJson(const OrderProgress &progress)
{
    nlohmann::ordered_json answer;
    answer["payment"] = OrderProgress::paymentName(progress.payment).toStdString();
    answer["service"] = OrderProgress::serviceName(progress.service).toStdString();
    answer["orderNumber"] = jsonTextOrNull(progress.orderNumber);
    answer["message"] = jsonTextOrNull(progress.message);
    return QByteArray::fromStdString(answer.dump());
}

} // namespace

OrderProgressAnswers::OrderProgressAnswers(DatabaseHelper &database)
    : m_database(database)
    , m_progress(database)
{
}

std::optional<QByteArray> OrderProgressAnswers::answerFor(const QString &attemptToken)
{
    // Everything the answer is read from: the attempt, its order and its lines, its table.
    const TableWriteStamp now
        = TableWriteStamp::of(m_database.database(), {"payment_attempts", "orders", "order_items", "tables"});
    // One stamp covers the whole map: a write for one order discards the answers of all the others
    // too.
    if (now != m_readFrom) {
        m_answers.clear();
        m_readFrom = now;
    }
    const QString token = attemptToken.trimmed();
    if (const auto kept = m_answers.constFind(token); kept != m_answers.constEnd())
        return *kept;

    const std::optional<OrderProgress> progress = m_progress.progressOf(token);
    // Returning before the insert keeps made-up tokens from filling the map.
    if (!progress)
        return std::nullopt;
    QByteArray answer = progressJson(*progress);
    // At the limit the whole map is emptied, not one entry: with 4096 kept, the next new token
    // leaves a map of one.
    if (m_answers.size() >= kMaxAnswers)
        m_answers.clear();
    m_answers.insert(token, answer);
    return answer;
}
