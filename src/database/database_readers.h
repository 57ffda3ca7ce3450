#pragma once

#include "common/worker_pool.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DatabaseHelper;

// The workers that read the database off the event loop. Each has its own read-only connection to
// the file, opened on its first read; the file is in WAL mode, so they never wait for the writer nor
// make it wait, and each read sees the data committed when it starts. Writes stay on the loop, on the
// one connection of the file's owner.
//
// A read gets the worker's `DatabaseHelper`, so the read operations of the services run there as
// they are (`OrderService(reader).listOrders(...)`); it must write nothing and keep no state.
class DatabaseReaders {
public:
    static constexpr int kWorkerCount = 2;

    explicit DatabaseReaders(const QString &path, int workerCount = kWorkerCount);
    ~DatabaseReaders();
    DatabaseReaders(const DatabaseReaders &) = delete;
    DatabaseReaders &operator=(const DatabaseReaders &) = delete;

    // Runs `read` on a worker, then `done(result)` on the loop, or `failed(error)` when it threw
    // (StateError and DatabaseError alike), unless `context` is gone by then.
    template <typename T>
    void read(QObject *context, std::function<T(DatabaseHelper &)> read, std::function<void(T)> done,
        WorkerPool::Failed failed)
    {
        m_pool.run<T>(
            context, [this, work = std::move(read)](int worker) { return work(*m_readers.at(worker)); },
            std::move(done), std::move(failed));
    }

    // The same threads, for work that needs no database (decoding pictures).
    WorkerPool &workers() { return m_pool; }

private:
    // Declared first: the connections outlive the threads that use them.
    std::vector<std::unique_ptr<DatabaseHelper>> m_readers;
    WorkerPool m_pool;
};
