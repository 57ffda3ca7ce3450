#pragma once

#include "database/sqlite_connection.h"

#include <QtGlobal>

#include <initializer_list>
#include <string_view>

// What an answer kept in memory was read from: this process's writes to the tables it shows, and another
// process's commits to the file. Two equal stamps mean none of those rows can have changed in between.
struct TableWriteStamp {
    quint64 connection = 0;
    qint64 dataVersion = 0;
    quint64 writes = 0;

    // Take it before the reads it stands for: a change made after it is never hidden.
    static TableWriteStamp of(SqliteConnection &connection, std::initializer_list<std::string_view> tables);

    bool operator==(const TableWriteStamp &) const = default;
};
