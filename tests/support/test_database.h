#pragma once

#include "database/database_helper.h"

#include <QTemporaryDir>

#include <memory>

// A fresh database file in its own temporary folder, created with the real schema.
class TestDatabase {
public:
    TestDatabase();

    DatabaseHelper &helper() { return *m_helper; }
    SqliteConnection &connection() { return m_helper->database(); }
    QString folder() const { return m_dir.path(); }
    QString filePath() const { return m_dir.filePath(QStringLiteral("servora.db")); }

    // Inserts the demonstration catalogue (2 categories, 2 tables, 3 products).
    void seedDemoData() { m_helper->seedDemoData(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseHelper> m_helper;
};
