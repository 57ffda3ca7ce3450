#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct ProductSalesSummary {
    QString productName;
    double totalQuantity = 0;
};

struct TableSalesSummary {
    QString tableName;
    qint64 orderCount = 0;
    double totalSales = 0;
};

// The summary of one calendar day.
struct DailySummary {
    qint64 paidOrderCount = 0;
    double totalRevenue = 0;
    double averageTicket = 0;
    qint64 pendingCount = 0;
    qint64 servedCount = 0;
    double itemsSold = 0;
    qint64 activeTableCount = 0;
    QStringList outOfStockProducts;
    QList<ProductSalesSummary> topProducts;
    QList<TableSalesSummary> tableSales;
};
