/*
 * Runs SQL on an SQLite connection and turns results and failures into Qt values and DatabaseError
 * exceptions. A query fetches the statement cached for its text, binds the parameters by position,
 * steps through the rows and copies them into Row objects that share one list of column names.
 * Statements go back to the connection for error details, so it must outlive them. Two callbacks
 * registered on opening keep write counts per table, while dataVersion() reveals commits made by
 * other connections.
 */
#include "database/sqlite_connection.h"

#include "common/timestamps.h"

#include <QDateTime>

#include <sqlite3.h>

#include <atomic>
#include <cmath>

namespace {

// How long a statement waits for a lock another connection (another process) holds before it fails.
constexpr int kBusyTimeoutMs = 5000;

// Incremented before use, so serials start at 1; an open that fails uses up a number too.
std::atomic<quint64> openedConnections {0};

// SQLite's "database is locked" says nothing to a manager: name the likely cause first.
QString describedFailure(int code, const QString &message)
{
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, SQLITE_BUSY.
    if ((code & 0xff) != SQLITE_BUSY)
        return message;
    return QStringLiteral("La base de données est occupée par un autre programme depuis plusieurs secondes "
                          "(un autre Servora ouvert sur le même fichier ?). Réessayez dans un instant. ")
        + message;
}

} // namespace

DatabaseError::DatabaseError(int code, const QString &message)
    : std::runtime_error(describedFailure(code, message).toStdString())
    , m_code(code)
{
}

bool DatabaseError::isUniqueViolation() const
{
    // These are extended codes, so m_code must hold one: the plain SQLITE_CONSTRAINT (19) would
    // match neither.
    return m_code == SQLITE_CONSTRAINT_UNIQUE || m_code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

QVariant Row::value(const QString &column) const
{
    // The match is case-sensitive and the first of several equal names wins. A missing column and
    // a NULL both give an invalid QVariant; contains() tells them apart.
    const qsizetype index = m_columns->indexOf(column);
    return index < 0 ? QVariant() : m_values.at(index);
}

QVariantMap Row::toMap() const
{
    // With duplicate column names the last value replaces the earlier ones, whereas value(name)
    // returns the first.
    QVariantMap map;
    for (qsizetype i = 0; i < m_columns->size(); ++i)
        map.insert(m_columns->at(i), m_values.at(i));
    return map;
}

Statement::Statement(SqliteConnection &connection, const QString &sql)
    : m_connection(connection)
    , m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // The null last argument drops whatever follows the first statement in the text; scripts with
    // several statements go through executeScript().
    const int rc = sqlite3_prepare_v3(
        connection.handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (rc != SQLITE_OK)
        connection.raise(rc, sql);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Statement::bindAll(const Params &params)
{
    // SQLite refuses to bind to a statement that is still in the middle of its rows. Resetting
    // keeps the old bindings, so they are cleared apart: a placeholder without a parameter is then
    // NULL, not the value of the previous run.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params.at(i);
        // SQLite numbers placeholders from 1: params.at(0) goes to ?1. A parameter beyond the last
        // placeholder makes the bind fail, and that is raised below.
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_statement, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_statement, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local buffer
                // is gone before the statement is stepped. The text cases below rely on the same.
                rc = sqlite3_bind_blob64(
                    m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray text = timestampText(value.toDateTime()).toUtf8();
                rc = sqlite3_bind_text64(
                    m_statement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            default: {
                const QString text = value.toString();
                // The length is in bytes, not characters: "abc" is 3 UTF-16 units, hence 6.
                rc = sqlite3_bind_text16(
                    m_statement, index, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            m_connection.raise(rc, m_sql);
    }
}

void Statement::reset()
{
    // Bindings survive a reset; only the position in the rows is lost.
    sqlite3_reset(m_statement);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // Resetting at the end keeps a finished statement from holding its read open. Column
        // values are gone from here on, and another step() would run the statement again from its
        // first row.
        sqlite3_reset(m_statement);
        return false;
    }
    // Code and message belong to the connection and a later call may replace them, so both are
    // read before the reset. That reset leaves a cached statement usable after the exception.
    const int extended = sqlite3_extended_errcode(m_connection.handle());
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection.handle()));
    sqlite3_reset(m_statement);
    throw DatabaseError(
        extended, QStringLiteral("%1 (code %2) while running: %3").arg(message).arg(extended).arg(m_sql));
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QVariant Statement::column(int index) const
{
    // The stored type of this very value decides, not the declared column type, so one column can
    // give different QVariant types from row to row. NULL becomes an invalid QVariant.
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, index));
    case SQLITE_TEXT:
        return QVariant(columnText(index));
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_statement, index);
        // QByteArray copies the data, which SQLite keeps only until the next step or reset.
        return QVariant(QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_statement, index)));
    }
    default:
        return QVariant();
    }
}

double Statement::columnDouble(int index) const
{
    return sqlite3_column_double(m_statement, index);
}

qint64 Statement::columnInt64(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

QString Statement::columnText(int index) const
{
    // The text is fetched before its length, so that the byte count refers to the UTF-16 form: 6
    // bytes make 3 units. NULL gives a null QString.
    const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_statement, index));
    if (!text)
        return QString();
    return QString::fromUtf16(text, sqlite3_column_bytes16(m_statement, index) / int(sizeof(char16_t)));
}

bool Statement::columnIsNull(int index) const
{
    // Ask this before reading the value in another type, as SQLite's answer is only meaningful
    // before a conversion. The numeric readers return 0 for NULL, so only this check tells the two
    // apart.
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::shared_ptr<const QStringList> Statement::columnNames()
{
    // Built on first use and then kept. Rows hold the same shared list, so they stay readable
    // after the statement is gone.
    if (!m_columnNames) {
        QStringList names;
        const int count = sqlite3_column_count(m_statement);
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names << QString::fromUtf8(sqlite3_column_name(m_statement, i));
        m_columnNames = std::make_shared<const QStringList>(std::move(names));
    }
    return m_columnNames;
}

int Statement::columnIndex(const QString &name)
{
    return int(columnNames()->indexOf(name));
}

// Expects a statement already bound and not yet stepped. The step() that returns false also resets
// it; if one throws, the rows gathered so far are discarded.
Rows collectRows(Statement &statement)
{
    Rows rows;
    const auto names = statement.columnNames();
    const int count = int(names->size());
    while (statement.step()) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << statement.column(i);
        rows.emplace_back(names, std::move(values));
    }
    return rows;
}

SqliteConnection::SqliteConnection(const QString &path, Access access)
    : m_path(path)
    , m_serial(++openedConnections)
{
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It carries the message, so
        // it is read first, and it must be closed here because the destructor does not run when a
        // constructor throws.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(rc, QStringLiteral("Cannot open database %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another process (the desktop window beside "servora --serve") may hold the write lock for a moment:
    // wait for it rather than failing at once.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Both callbacks keep this raw pointer, so the object must not change address while the
    // database is open. The authorizer is called while a statement is being prepared, the update
    // hook while it runs.
    sqlite3_update_hook(m_db, &SqliteConnection::countWrite, this);
    sqlite3_set_authorizer(m_db, &SqliteConnection::authorize, this);
}

// DELETE without WHERE empties a table at once, without the row-by-row path that reports each row to the
// update hook; ignoring the DELETE action keeps the statement working but takes that path. Two deletes
// are left alone: those of SQLite's own schema tables, and the one that empties a table DROP TABLE is
// removing — ignoring either would keep a dropped trigger, index or table in force. A dropped table
// counts as written.
int SqliteConnection::authorize(void *self, int action, const char *table, const char *, const char *, const char *)
{
    auto *connection = static_cast<SqliteConnection *>(self);
    if (action == SQLITE_DROP_TABLE || action == SQLITE_DROP_TEMP_TABLE) {
        // For DROP TABLE items, SQLite first announces the drop, then a DELETE on "items". The
        // name noted here lets that DELETE through once and is then cleared, so later deletes from
        // a table of that name are again counted row by row.
        connection->m_droppedTable = table ? table : "";
        return SQLITE_OK;
    }
    if (action != SQLITE_DELETE || !table || std::string_view(table).starts_with("sqlite_"))
        return SQLITE_OK;
    if (connection->m_droppedTable == table) {
        connection->m_droppedTable.clear();
        // Adds one for the whole drop, however many rows the table held, and does so at
        // preparation.
        countWrite(self, SQLITE_DELETE, nullptr, table, 0);
        return SQLITE_OK;
    }
    return SQLITE_IGNORE;
}

// Called by SQLite in the middle of a running statement, so it must not use the connection, only
// the counts.
void SqliteConnection::countWrite(void *self, int, const char *, const char *table, qint64)
{
    auto &counts = static_cast<SqliteConnection *>(self)->m_writeCounts;
    for (auto &[name, count] : counts) {
        if (name == table) {
            ++count;
            return;
        }
    }
    counts.emplace_back(table, 1);
}

quint64 SqliteConnection::writeCount(std::string_view table) const
{
    // Names must be spelled as SQLite reports them, case included. A table not written yet gives
    // 0.
    for (const auto &[name, count] : m_writeCounts) {
        if (name == table)
            return count;
    }
    return 0;
}

qint64 SqliteConnection::dataVersion()
{
    Statement &statement = cached(QStringLiteral("PRAGMA data_version"));
    // After a step that returned a row the statement is still active, so it is reset once the
    // number is read. Versions can only be compared within one connection.
    const qint64 version = statement.step() ? statement.columnInt64(0) : 0;
    statement.reset();
    return version;
}

SqliteConnection::~SqliteConnection()
{
    // Members are destroyed after this body, so the statements are finalized here first; otherwise
    // sqlite3_close_v2() would put off the real closing until the last one was gone.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::raise(int code, const QString &context) const
{
    // The connection's own record is preferred to the given code, so call this straight after the
    // failing call, before another one replaces it.
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : code;
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(
        extended, QStringLiteral("%1 (code %2) while running: %3").arg(message).arg(extended).arg(context));
}

Statement &SqliteConnection::cached(const QString &sql)
{
    // The exact text is the key, and an entry stays until the connection closes. References remain
    // valid as the map grows, since it holds pointers. Asking again for a text whose rows are
    // still being read resets that same statement and restarts the outer loop.
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    it->second->reset();
    return *it->second;
}

int SqliteConnection::execute(const QString &sql, const Params &params)
{
    Statement &statement = cached(sql);
    statement.bindAll(params);
    while (statement.step()) { }
    // Only INSERT, UPDATE and DELETE set this number; after other statements it is still that of
    // the last such one.
    return sqlite3_changes(m_db);
}

qint64 SqliteConnection::insert(const QString &sql, const Params &params)
{
    execute(sql, params);
    // An INSERT that adds no row, such as INSERT OR IGNORE on a duplicate, leaves the identifier
    // of an earlier insert here.
    return sqlite3_last_insert_rowid(m_db);
}

Rows SqliteConnection::query(const QString &sql, const Params &params)
{
    Statement &statement = cached(sql);
    statement.bindAll(params);
    return collectRows(statement);
}

void SqliteConnection::executeScript(const QString &sql)
{
    char *error = nullptr;
    // Statements run in order up to the first failure; those before it stay in effect unless a
    // transaction around the script is rolled back.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(
            sqlite3_extended_errcode(m_db), QStringLiteral("%1 while running: %2").arg(message, sql.simplified()));
    }
}

int SqliteConnection::userVersion()
{
    const auto value = firstIntValueFromQueryResult(query(QStringLiteral("PRAGMA user_version")));
    return int(value.value_or(0));
}

void SqliteConnection::setUserVersion(int version)
{
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool SqliteConnection::inTransaction() const
{
    // SQLite turns autocommit off for the length of a transaction. Asking it directly also notices
    // a transaction it rolled back by itself.
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

std::optional<qint64> firstIntValueFromQueryResult(const Rows &rows)
{
    if (rows.empty() || rows.front().size() == 0)
        return std::nullopt;
    const QVariant &value = rows.front().value(0);
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Infinity and NaN have no whole-number value, so they give nothing; -2.7 becomes -2.
        if (!std::isfinite(number))
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    default: {
        bool ok = false;
        // The whole trimmed text must be a number: " 42 " gives 42, while "4.5" and "12abc" give
        // nothing.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return parsed;
    }
    }
}
