#include "database/database_readers.h"

#include "database/database_helper.h"

namespace {

std::vector<std::unique_ptr<DatabaseHelper>> readersOf(const QString &path, int count)
{
    std::vector<std::unique_ptr<DatabaseHelper>> readers;
    for (int i = 0; i < count; ++i)
        readers.push_back(DatabaseHelper::reader(path));
    return readers;
}

} // namespace

DatabaseReaders::DatabaseReaders(const QString &path, int workerCount)
    : m_readers(readersOf(path, qMax(1, workerCount)))
    , m_pool(int(m_readers.size()))
{
}

DatabaseReaders::~DatabaseReaders()
{
    // Each connection was opened on its worker's thread; the threads end before the connections close.
    m_pool.stop();
}
