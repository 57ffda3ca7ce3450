#pragma once

// Small builders and probes shared by the page-generator tests.

#include "models/checkout_result.h"
#include "models/front_office_menu.h"
#include "models/order_details.h"
#include "models/payment_attempt_details.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace pages {

// A name that breaks every context it is written into when left raw.
inline const QString kHostile = QStringLiteral("A & B <x> \"q\" 'y' </script>");
inline const QString kHostileEscaped = QStringLiteral("A &amp; B &lt;x&gt; &quot;q&quot; &#39;y&#39; &lt;/script&gt;");

inline FrontOfficeMenuProduct product(qint64 id, const QString &name, double unitPrice = 1000, double available = 5)
{
    FrontOfficeMenuProduct p;
    p.productId = id;
    p.productName = name;
    p.productReference = QStringLiteral("REF-%1").arg(id);
    p.unitPrice = unitPrice;
    p.availableQuantity = available;
    return p;
}

inline FrontOfficeTableContext table(const QString &name = QStringLiteral("Terrasse 4"),
    const QString &token = QStringLiteral("tok-1"), std::optional<QString> reference = std::nullopt)
{
    return {7, name, reference, token};
}

inline OrderDetails order(qint64 id, const QString &tableName, QList<OrderDetailsItem> items = {})
{
    OrderDetails o;
    o.id = id;
    o.orderNumber = QStringLiteral("CMD-%1").arg(id);
    o.tableName = tableName;
    o.orderDate = QDateTime(QDate(2026, 3, 14), QTime(9, 5));
    o.items = items.isEmpty() ? QList<OrderDetailsItem> {{QStringLiteral("Soupe"), 1, 4000, 4000}} : items;
    for (const OrderDetailsItem &item : o.items)
        o.total += item.total;
    return o;
}

inline PaymentAttemptDetails attempt(qint64 id, const QString &provider, const QString &status)
{
    PaymentAttemptDetails a;
    a.id = id;
    a.attemptToken = QStringLiteral("PAY-1700000000000-%1").arg(id, 6, 10, QLatin1Char('0'));
    a.tableName = QStringLiteral("Salle 1");
    a.tableToken = QStringLiteral("tok-1");
    a.status = status;
    a.paymentProvider = provider;
    a.createdAt = QDateTime(QDate(2026, 3, 14), QTime(12, 30));
    a.items = {{QStringLiteral("Café crème"), 2, 3500, 7000}};
    a.amount = 7000;
    return a;
}

inline qsizetype count(const QString &html, const QString &needle)
{
    return html.count(needle);
}

// The text of the first element opened by `openTag` (e.g. `<span id="cart-count">`), up to the next `closeTag`.
inline QString elementText(const QString &html, const QString &openTag, const QString &closeTag)
{
    const qsizetype start = html.indexOf(openTag);
    if (start < 0)
        return QStringLiteral("<missing>");
    const qsizetype from = start + openTag.size();
    return html.mid(from, html.indexOf(closeTag, from) - from);
}

// Every inline script's source, in document order.
inline QStringList scripts(const QString &html)
{
    static const QRegularExpression pattern(
        QStringLiteral("<script>(.*?)</script>"), QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// A page is well-formed in the ways the tests care about: no text decoded as Latin-1 by mistake, every script
// closed exactly once, and no raw hostile markup anywhere.
inline bool looksSound(const QString &html)
{
    return !html.contains(QStringLiteral("Ã")) && !html.contains(QStringLiteral("Â"))
        && html.count(QStringLiteral("<script")) == html.count(QStringLiteral("</script>"))
        && !html.contains(QStringLiteral("<x>")) && html.startsWith(QStringLiteral("<!DOCTYPE html>"))
        && html.trimmed().endsWith(QStringLiteral("</html>"));
}

} // namespace pages
