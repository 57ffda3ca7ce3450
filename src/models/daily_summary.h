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

// How long one station took over the day, from a line sent ("à préparer") to the line ready ("prête").
struct StationPreparationTimes {
    QString stationName;
    qint64 lineCount = 0; // lines made ready
    qint64 medianSeconds = 0;
    qint64 slowestSeconds = 0;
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
    QList<StationPreparationTimes> preparationTimes; // stations in their order, those with a ready line
};
