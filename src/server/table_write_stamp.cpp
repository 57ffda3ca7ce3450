/*
 * Folds the connection's serial, the data version and the named tables' summed write counts into
 * one value, so only stamps over the same tables compare meaningfully.
 */
#include "server/table_write_stamp.h"

#include "server/data_version_per_turn.h"

TableWriteStamp TableWriteStamp::of(SqliteConnection &connection, std::initializer_list<std::string_view> tables)
{
    TableWriteStamp stamp;
    stamp.connection = connection.serial();
    stamp.dataVersion = DataVersionPerTurn::of(connection);
    for (const std::string_view table : tables)
        stamp.writes += connection.writeCount(table);
    return stamp;
}
