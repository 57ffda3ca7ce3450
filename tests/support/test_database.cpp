/*
 * Points the helper at the temporary file and calls database() up front.
 */
#include "support/test_database.h"

TestDatabase::TestDatabase()
    : m_helper(std::make_unique<DatabaseHelper>(m_dir.filePath(QStringLiteral("servora.db"))))
{
    m_helper->database();
}
