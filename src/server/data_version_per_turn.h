#pragma once

#include "database/sqlite_connection.h"

// SQLite's data version of a connection (it moves when another process commits to the file), read at most
// once per turn of the event loop. The stored menu pages and the staff tokens check it on every request,
// and one busy turn answers many requests: each check would cost the file locks of a read transaction.
// What another process commits during a turn shows from the next turn on; this process's own writes are
// counted on the connection itself and show at once. Outside a running event loop (a caller driving
// the code directly), every call reads it.
class DataVersionPerTurn {
public:
    static qint64 of(SqliteConnection &connection);
};
