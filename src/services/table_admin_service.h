#pragma once

#include "database/database_helper.h"
#include "models/app_table.h"

#include <QList>

#include <optional>

// Lists, saves and deletes the dining tables (desktop screens only). A table's QR token is built once,
// when it is first stored, and never changes, so printed codes stay valid.
class TableAdminService {
public:
    explicit TableAdminService(DatabaseHelper &database);

    // Every table, by name.
    QList<AppTable> listTables();
    // The tables whose flag is on, by name: the ones that get a QR code and a test link.
    QList<AppTable> listActiveTables();
    // Inserts when `id` is absent, otherwise updates name, reference and flag of that row.
    AppTable saveTable(std::optional<qint64> id, const QString &name, const QString &reference, bool isActive);
    // Refused once the table appears in an order or a payment attempt.
    void deleteTable(qint64 id);

private:
    AppTable tableById(qint64 id);

    DatabaseHelper &m_database;
};
