#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite: the statement and SQLite's own message.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const QString &message);
    int code() const { return m_code; }
    // True for UNIQUE / PRIMARY KEY violations.
    bool isUniqueViolation() const;

private:
    int m_code;
};

// One row of a result: values by position or by column name.
class Row {
public:
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);

    const QVariant &value(int index) const { return m_values.at(index); }
    // The value of the column of that name (its alias, or the column's own name); null when none has it.
    QVariant value(const QString &column) const;
    QVariant value(const char *column) const { return value(QString::fromLatin1(column)); }
    bool contains(const QString &column) const { return m_columns->contains(column); }
    int size() const { return int(m_values.size()); }
    const QStringList &columns() const { return *m_columns; }
    QVariantMap toMap() const;

private:
    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

using Rows = std::vector<Row>;
using Params = QVariantList;

class SqliteConnection;

// A prepared statement. Values are always bound, never spliced into the SQL text.
class Statement {
public:
    Statement(SqliteConnection &connection, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bindAll(const Params &params);
    void reset();
    // Advances to the next row; false when the statement is done.
    bool step();
    int columnCount() const;
    QVariant column(int index) const;
    double columnDouble(int index) const;
    qint64 columnInt64(int index) const;
    QString columnText(int index) const;
    bool columnIsNull(int index) const;
    std::shared_ptr<const QStringList> columnNames();
    // The position of the result column of that name (its alias, or the column's own name), -1 when none
    // has it: hot loops look the positions up once and read by position.
    int columnIndex(const QString &name);

private:
    SqliteConnection &m_connection;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    std::shared_ptr<const QStringList> m_columnNames;
};

// Anything that statements can be issued through: the connection itself, or an open transaction.
class SqlExecutor {
public:
    virtual ~SqlExecutor() = default;

    // Runs a statement, returns the number of rows it changed.
    virtual int execute(const QString &sql, const Params &params = {}) = 0;
    // Runs an INSERT, returns the new row's identifier.
    virtual qint64 insert(const QString &sql, const Params &params = {}) = 0;
    virtual Rows query(const QString &sql, const Params &params = {}) = 0;
    // The statement cached for this SQL text, reset and ready to bind (hot paths).
    virtual Statement &cached(const QString &sql) = 0;
};

// The one SQLite connection (RAII). Prepared statements are cached per SQL text.
class SqliteConnection : public SqlExecutor {
public:
    enum class Access {
        ReadWrite, // creates the file when missing
        // The file must exist; SQLite refuses every write through the connection.
        ReadOnly,
    };

    explicit SqliteConnection(const QString &path, Access access = Access::ReadWrite);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    int execute(const QString &sql, const Params &params = {}) override;
    qint64 insert(const QString &sql, const Params &params = {}) override;
    Rows query(const QString &sql, const Params &params = {}) override;
    Statement &cached(const QString &sql) override;

    // Runs several statements without parameters (schema scripts).
    void executeScript(const QString &sql);

    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;
    qint64 lastInsertRowId() const;
    int changes() const;

    // Rows written to `table` through this connection since it opened: inserted, updated or deleted,
    // committed or rolled back (a DELETE without WHERE counts its rows too). With dataVersion(), a cache
    // of what some tables hold tells at once whether it is still exact.
    quint64 writeCount(std::string_view table) const;
    // Changes whenever another connection (another process) has committed to the file since this one last
    // asked; this connection's own commits leave it as it is.
    qint64 dataVersion();
    // Distinct for every connection the process opens: counts of a reopened file start afresh.
    quint64 serial() const { return m_serial; }

    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }
    [[noreturn]] void raise(int code, const QString &context) const;

private:
    static void countWrite(void *self, int operation, const char *database, const char *table, qint64 rowId);
    static int authorize(void *self, int action, const char *table, const char *, const char *, const char *);

    sqlite3 *m_db = nullptr;
    QString m_path;
    quint64 m_serial;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_cache;
    std::vector<std::pair<std::string, quint64>> m_writeCounts; // a dozen tables: a list is quickest
    std::string m_droppedTable; // the table a DROP TABLE being prepared removes
};

// Runs the statement once with its parameters and collects every row.
Rows collectRows(Statement &statement);

// First column of the first row as a whole number: nothing for no row, no column or NULL; whole
// numbers as they are; other numbers truncated towards zero; anything else parsed as decimal text.
std::optional<qint64> firstIntValueFromQueryResult(const Rows &rows);
