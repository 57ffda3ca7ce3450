#pragma once

#include <QByteArray>
#include <QString>

// A CSV file built in memory: its proposed name, its text and the number of data lines. The bytes to
// write start with the UTF-8 byte-order mark (EF BB BF).
struct CsvExport {
    QString fileName;
    QString csvContent;
    int rowCount = 0;

    QByteArray utf8Bytes() const { return QByteArrayLiteral("\xEF\xBB\xBF") + csvContent.toUtf8(); }
};

using OrderHistoryCsvExport = CsvExport;
using InventoryHistoryCsvExport = CsvExport;
