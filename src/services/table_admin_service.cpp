/*
 * Keeps the rows of the tables list behind the desktop screens. Saving cleans the text, checks
 * that the reference is free, writes the row, then reads it back, so callers get what the database
 * holds rather than what they typed. Deleting first looks for orders and payment attempts that
 * point to the table. Refusals are raised as StateError with a French message meant for the
 * screen.
 */
#include "services/table_admin_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"

namespace {

const QString kListTablesSql = QStringLiteral("SELECT * FROM tables ORDER BY name ASC");
const QString kListActiveSql = QStringLiteral("SELECT * FROM tables WHERE is_active = 1 ORDER BY name ASC");
const QString kTableReferenceTakenSql = QStringLiteral("SELECT id FROM tables WHERE reference = ? LIMIT 1");
// Leaves the edited row out of the search, so saving a table with its reference unchanged is not
// refused as a duplicate of itself.
const QString kTableReferenceTakenByOtherSql
    = QStringLiteral("SELECT id FROM tables WHERE reference = ? AND id != ? LIMIT 1");
const QString kInsertTableSql = QStringLiteral(
    "INSERT INTO tables (name, reference, qr_token, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)");
const QString kUpdateTableSql
    = QStringLiteral("UPDATE tables SET name = ?, reference = ?, is_active = ?, updated_at = ? WHERE id = ?");
const QString kTableRowSql = QStringLiteral("SELECT * FROM tables WHERE id = ? LIMIT 1");
const QString kOrderCountSql = QStringLiteral("SELECT COUNT(*) AS total FROM orders WHERE table_id = ?");
const QString kAttemptCountSql = QStringLiteral("SELECT COUNT(*) AS total FROM payment_attempts WHERE table_id = ?");
const QString kDeleteTableSql = QStringLiteral("DELETE FROM tables WHERE id = ?");

// Lower case, every run of characters outside a-z and 0-9 (accented letters included) becomes one "-",
// no "-" at either end; "service" when nothing is left.
QString tokenSlug(const QString &text)
{
    // Each run yields one dash because a dash is added only when the slug does not already end
    // with one. "Table N° 5" becomes "table-n-5": the degree sign adds the dash and the space
    // after it adds nothing. Text such as "é" leaves a lone dash, which the trimming removes, and
    // the fallback then applies.
    QString slug;
    slug.reserve(text.size());
    for (const QChar c : text.toLower()) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (kept)
            slug += c;
        else if (!slug.endsWith(u'-'))
            slug += u'-';
    }
    if (slug.startsWith(u'-'))
        slug.remove(0, 1);
    if (slug.endsWith(u'-'))
        slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("service") : slug;
}

// "table-" + slug of the reference (or of the name when there is none) + "-" + epoch milliseconds.
QString buildTableToken(const QString &name, const QString &reference)
{
    // The milliseconds keep apart tokens whose slugs are equal, for example two tables without a
    // reference that share a name and are created at different times.
    return QStringLiteral("table-") + tokenSlug(reference.isEmpty() ? name : reference) + u'-'
        + QString::number(Clock::now().toMSecsSinceEpoch());
}

} // namespace

TableAdminService::TableAdminService(DatabaseHelper &database)
    : m_database(database)
{
}

QList<AppTable> TableAdminService::listActiveTables()
{
    QList<AppTable> tables;
    for (const Row &row : m_database.database().query(kListActiveSql))
        tables.append(AppTable::fromRow(row));
    return tables;
}

QList<AppTable> TableAdminService::listTables()
{
    QList<AppTable> tables;
    for (const Row &row : m_database.database().query(kListTablesSql))
        tables.append(AppTable::fromRow(row));
    return tables;
}

AppTable TableAdminService::saveTable(
    std::optional<qint64> id, const QString &name, const QString &reference, bool isActive)
{
    // Trimming comes before the checks, so a name made of spaces is refused and " T1 " is compared
    // and stored as "T1".
    const QString trimmedName = name.trimmed();
    const QString trimmedReference = reference.trimmed();
    if (trimmedName.isEmpty())
        throw StateError(QStringLiteral("Le nom de la table est obligatoire."));

    SqliteConnection &db = m_database.database();
    if (!trimmedReference.isEmpty()) {
        const Rows taken = id ? db.query(kTableReferenceTakenByOtherSql, {trimmedReference, *id})
                              : db.query(kTableReferenceTakenSql, {trimmedReference});
        if (!taken.empty())
            throw StateError(QStringLiteral("Cette référence de table existe déjà."));
    }

    // A missing reference is stored as NULL, not as empty text, and skips the duplicate search
    // above, so several tables can go without one.
    const QVariant storedReference = trimmedReference.isEmpty() ? QVariant() : QVariant(trimmedReference);
    const QString now = nowTimestampText();
    qint64 storedId = 0;
    if (id) {
        // The statement does not touch qr_token, which keeps printed codes working after a rename.
        // An UPDATE that matches no row is not an error in SQL; an unknown identifier is reported
        // by tableById below.
        db.execute(kUpdateTableSql, {trimmedName, storedReference, isActive ? 1 : 0, now, *id});
        storedId = *id;
    } else {
        storedId = db.insert(kInsertTableSql,
            {trimmedName, storedReference, buildTableToken(trimmedName, trimmedReference), isActive ? 1 : 0, now, now});
    }
    return tableById(storedId);
}

void TableAdminService::deleteTable(qint64 id)
{
    SqliteConnection &db = m_database.database();
    // Both counts are taken before the delete, and one use in either place is enough to refuse, so
    // past orders and payment attempts keep a table to point to.
    const qint64 orders = firstIntValueFromQueryResult(db.query(kOrderCountSql, {id})).value_or(0);
    const qint64 attempts = firstIntValueFromQueryResult(db.query(kAttemptCountSql, {id})).value_or(0);
    if (orders > 0 || attempts > 0)
        throw StateError(
            QStringLiteral("Impossible de supprimer cette table car elle est déjà utilisée dans l’historique."));
    db.execute(kDeleteTableSql, {id});
}

AppTable TableAdminService::tableById(qint64 id)
{
    // Also the last step of saveTable, where an empty result means that the identifier being
    // updated does not exist.
    const Rows rows = m_database.database().query(kTableRowSql, {id});
    if (rows.empty())
        throw StateError(QStringLiteral("Table %1 introuvable.").arg(id));
    return AppTable::fromRow(rows.front());
}
