#pragma once

#include <array>
#include <utility>

// The version-11 schema: thirteen tables, six indexes and eleven triggers (eight of them updated_at).
namespace Schema {

#define SERVORA_NOW "(strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))"

inline constexpr const char *kNowExpression = "strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')";

inline constexpr std::array<const char *, 11> kCreateTables = {
    "CREATE TABLE IF NOT EXISTS categories ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "name TEXT NOT NULL, "
    "display_order INTEGER NOT NULL DEFAULT 0, "
    "is_active INTEGER NOT NULL DEFAULT 1, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ")",

    "CREATE TABLE IF NOT EXISTS tables ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "name TEXT NOT NULL, "
    "reference TEXT, "
    "qr_token TEXT NOT NULL UNIQUE, "
    "is_active INTEGER NOT NULL DEFAULT 1, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ")",

    "CREATE TABLE IF NOT EXISTS products ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "category_id INTEGER NOT NULL, "
    "name TEXT NOT NULL, "
    "reference TEXT NOT NULL, "
    "description TEXT, "
    "image_uri TEXT, "
    "unit_price REAL NOT NULL, "
    "unit TEXT, "
    "stock_quantity REAL NOT NULL DEFAULT 0, "
    "is_active INTEGER NOT NULL DEFAULT 1, "
    "show_in_menu INTEGER NOT NULL DEFAULT 1, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "FOREIGN KEY (category_id) REFERENCES categories(id))",

    "CREATE TABLE IF NOT EXISTS stock_reservations ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "reservation_token TEXT NOT NULL UNIQUE, "
    "product_id INTEGER NOT NULL, "
    "quantity REAL NOT NULL, "
    "status TEXT NOT NULL, "
    "expires_at TEXT NOT NULL, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "FOREIGN KEY (product_id) REFERENCES products(id))",

    "CREATE TABLE IF NOT EXISTS orders ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "order_number TEXT NOT NULL UNIQUE, "
    "table_id INTEGER NOT NULL, "
    "order_date TEXT NOT NULL, "
    "service_status TEXT NOT NULL, "
    "payment_status TEXT NOT NULL, "
    "subtotal REAL NOT NULL DEFAULT 0, "
    "total REAL NOT NULL DEFAULT 0, "
    "payment_reference TEXT, "
    "receipt_number TEXT, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "FOREIGN KEY (table_id) REFERENCES tables(id))",

    "CREATE TABLE IF NOT EXISTS order_items ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "order_id INTEGER NOT NULL, "
    "product_id INTEGER, "
    "product_reference TEXT NOT NULL, "
    "product_name TEXT NOT NULL, "
    "quantity REAL NOT NULL, "
    "unit_price REAL NOT NULL, "
    "total REAL NOT NULL, "
    "service_status TEXT NOT NULL, "
    "served_at TEXT, "
    "FOREIGN KEY (order_id) REFERENCES orders(id), "
    "FOREIGN KEY (product_id) REFERENCES products(id))",

    "CREATE TABLE IF NOT EXISTS payment_attempts ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "attempt_token TEXT NOT NULL UNIQUE, "
    "table_id INTEGER NOT NULL, "
    "amount REAL NOT NULL, "
    "status TEXT NOT NULL, "
    "provider_reference TEXT, "
    "payment_provider TEXT NOT NULL DEFAULT 'demo', "
    "notification_token TEXT, "
    "payment_link TEXT, "
    "customer_payment_reference TEXT, "
    "cashier_status TEXT NOT NULL DEFAULT 'pending', "
    "cashier_action_at TEXT, "
    "reservation_group_token TEXT, "
    "confirmed_order_id INTEGER, "
    "confirmed_at TEXT, "
    "error_message TEXT, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "expires_at TEXT, "
    "FOREIGN KEY (table_id) REFERENCES tables(id), "
    "FOREIGN KEY (confirmed_order_id) REFERENCES orders(id))",

    "CREATE TABLE IF NOT EXISTS payment_attempt_items ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "payment_attempt_id INTEGER NOT NULL, "
    "product_id INTEGER NOT NULL, "
    "product_reference TEXT NOT NULL, "
    "product_name TEXT NOT NULL, "
    "quantity REAL NOT NULL, "
    "unit_price REAL NOT NULL, "
    "total REAL NOT NULL, "
    "FOREIGN KEY (payment_attempt_id) REFERENCES payment_attempts(id), "
    "FOREIGN KEY (product_id) REFERENCES products(id))",

    "CREATE TABLE IF NOT EXISTS app_settings ("
    "setting_key TEXT PRIMARY KEY, "
    "setting_value TEXT NOT NULL, "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ")",

    "CREATE TABLE IF NOT EXISTS inventory_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "product_id INTEGER, "
    "category_name TEXT NOT NULL, "
    "item_name TEXT NOT NULL, "
    "adjustment REAL NOT NULL, "
    "previous_quantity REAL, "
    "new_quantity REAL, "
    "recorded_at TEXT NOT NULL, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "FOREIGN KEY (product_id) REFERENCES products(id))",

    "CREATE TABLE IF NOT EXISTS payment_transactions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "webhook_request_uuid TEXT NOT NULL UNIQUE, "
    "webhook_received_at TEXT, "
    "payment_status TEXT, "
    "payment_method TEXT, "
    "currency TEXT, "
    "display_currency TEXT, "
    "amount REAL, "
    "estimated_amount REAL, "
    "fee REAL, "
    "client_name TEXT, "
    "description TEXT, "
    "merchant_payment_reference TEXT, "
    "payment_reference TEXT, "
    "notification_token TEXT, "
    "message TEXT, "
    "payer_email TEXT, "
    "payer_phone TEXT, "
    "raw_payload TEXT NOT NULL, "
    "processing_error TEXT, "
    "processed_at TEXT, "
    "created_at TEXT NOT NULL DEFAULT " SERVORA_NOW ", "
    "updated_at TEXT NOT NULL DEFAULT " SERVORA_NOW ")",
};

inline constexpr const char *kCreatePaymentReferenceIndex
    = "CREATE INDEX IF NOT EXISTS idx_payment_transactions_payment_reference "
      "ON payment_transactions(payment_reference)";
inline constexpr const char *kCreateMerchantReferenceIndex
    = "CREATE INDEX IF NOT EXISTS idx_payment_transactions_merchant_reference "
      "ON payment_transactions(merchant_payment_reference)";

// The tables as the migrations create them: a few columns there have no default.
inline constexpr const char *kMigrationCreateAppSettings = "CREATE TABLE IF NOT EXISTS app_settings ("
                                                           "setting_key TEXT PRIMARY KEY, "
                                                           "setting_value TEXT NOT NULL, "
                                                           "updated_at TEXT NOT NULL)";

inline constexpr const char *kMigrationCreateInventoryHistory = "CREATE TABLE IF NOT EXISTS inventory_history ("
                                                                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                                "product_id INTEGER, "
                                                                "category_name TEXT NOT NULL, "
                                                                "item_name TEXT NOT NULL, "
                                                                "adjustment REAL NOT NULL, "
                                                                "previous_quantity REAL, "
                                                                "new_quantity REAL, "
                                                                "recorded_at TEXT NOT NULL, "
                                                                "created_at TEXT NOT NULL, "
                                                                "FOREIGN KEY (product_id) REFERENCES products(id))";

inline constexpr const char *kMigrationCreatePaymentTransactions = "CREATE TABLE IF NOT EXISTS payment_transactions ("
                                                                   "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                                   "webhook_request_uuid TEXT NOT NULL UNIQUE, "
                                                                   "webhook_received_at TEXT, "
                                                                   "payment_status TEXT, "
                                                                   "payment_method TEXT, "
                                                                   "currency TEXT, "
                                                                   "display_currency TEXT, "
                                                                   "amount REAL, "
                                                                   "estimated_amount REAL, "
                                                                   "fee REAL, "
                                                                   "client_name TEXT, "
                                                                   "description TEXT, "
                                                                   "merchant_payment_reference TEXT, "
                                                                   "payment_reference TEXT, "
                                                                   "notification_token TEXT, "
                                                                   "message TEXT, "
                                                                   "payer_email TEXT, "
                                                                   "payer_phone TEXT, "
                                                                   "raw_payload TEXT NOT NULL, "
                                                                   "processing_error TEXT, "
                                                                   "processed_at TEXT, "
                                                                   "created_at TEXT NOT NULL, "
                                                                   "updated_at TEXT NOT NULL)";

// The closings of the day (version 9): one row per closed day, written whole by the closing service
// (every column supplied, no trigger), the same in a new file and in a migrated one.
inline constexpr const char *kCreateDayClosings = "CREATE TABLE IF NOT EXISTS day_closings ("
                                                  "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                  "closing_day TEXT NOT NULL UNIQUE, "
                                                  "paid_order_count INTEGER NOT NULL, "
                                                  "total_revenue REAL NOT NULL, "
                                                  "cash_total REAL NOT NULL, "
                                                  "declared_mobile_total REAL NOT NULL, "
                                                  "mvola_total REAL NOT NULL, "
                                                  "orange_money_total REAL NOT NULL, "
                                                  "airtel_money_total REAL NOT NULL, "
                                                  "other_total REAL NOT NULL, "
                                                  "counted_cash REAL NOT NULL, "
                                                  "cash_difference REAL NOT NULL, "
                                                  "note TEXT NOT NULL, "
                                                  "closed_at TEXT NOT NULL, "
                                                  "created_at TEXT NOT NULL, "
                                                  "updated_at TEXT NOT NULL)";

// Version 10: an order names the attempt it was made from, and no two orders name the same attempt, so
// no path, in this process or another on the same file, can turn one payment into two orders. Receipt
// numbers are unique: the orders written before (where a few days may hold two with the same receipt)
// keep their numbers, the later ones of each such pair marked `receipt_duplicate` = their own id by the
// migration; the unique index covers every row whose mark is 0, which is every new row (two triggers
// refuse to set or move the mark afterwards). The closings keep the money to give back. The same
// statements run on a new file after the version-9 tables, so both end alike.
inline constexpr std::array<const char *, 3> kVersion10Columns = {
    "ALTER TABLE orders ADD COLUMN payment_attempt_id INTEGER REFERENCES payment_attempts(id)",
    "ALTER TABLE orders ADD COLUMN receipt_duplicate INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE day_closings ADD COLUMN refund_due_total REAL NOT NULL DEFAULT 0",
};
// What a migrated file's orders already say: the attempt that names each order, and the receipts that
// repeat an earlier order's.
inline constexpr std::array<const char *, 2> kVersion10Backfill = {
    "UPDATE orders SET payment_attempt_id = (SELECT MIN(pa.id) FROM payment_attempts pa "
    "WHERE pa.confirmed_order_id = orders.id)",
    "UPDATE orders SET receipt_duplicate = id WHERE receipt_number IS NOT NULL AND EXISTS (SELECT 1 FROM orders o2 "
    "WHERE o2.receipt_number = orders.receipt_number AND o2.id < orders.id)",
};
inline constexpr std::array<const char *, 4> kVersion10Constraints = {
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_payment_attempt ON orders(payment_attempt_id)",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_receipt_number ON orders(receipt_number) "
    "WHERE receipt_duplicate = 0",
    "CREATE TRIGGER IF NOT EXISTS orders_receipt_duplicate_insert BEFORE INSERT ON orders FOR EACH ROW "
    "WHEN NEW.receipt_duplicate <> 0 BEGIN SELECT RAISE(ABORT, 'receipt_duplicate is kept for migrated rows'); END",
    "CREATE TRIGGER IF NOT EXISTS orders_receipt_duplicate_update BEFORE UPDATE OF receipt_number, "
    "receipt_duplicate ON orders FOR EACH ROW WHEN NEW.receipt_duplicate <> 0 OR OLD.receipt_duplicate <> 0 "
    "BEGIN SELECT RAISE(ABORT, 'receipt_duplicate is kept for migrated rows'); END",
};

// Version 11: the preparation stations. Each order line is routed to one station when its order is made
// and keeps it (a NOT NULL column: `order_items` is rebuilt with it, every row kept), with its preparation
// state and the time of each step, and the guest's note travels from the attempt's line to the order's.
// A station is removed by marking it (its lines keep naming it); the fallback, where lines go when their
// category names no station or a removed one, is unique and never marked removed. The two first stations
// are "Cuisine" (the fallback) and "Bar". A migrated file's lines take their station from their product's
// category as it stands; served lines are served, the others still to prepare.
inline constexpr std::array<const char *, 14> kVersion11 = {
    "CREATE TABLE IF NOT EXISTS stations ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "name TEXT NOT NULL, "
    "position INTEGER NOT NULL DEFAULT 0, "
    "is_fallback INTEGER NOT NULL DEFAULT 0 CHECK (is_fallback IN (0, 1)), "
    "amber_minutes INTEGER NOT NULL DEFAULT 10, "
    "red_minutes INTEGER NOT NULL DEFAULT 20, "
    "access_token TEXT NOT NULL UNIQUE, "
    "removed_at TEXT, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_stations_fallback ON stations(is_fallback) WHERE is_fallback = 1",
    "CREATE TRIGGER IF NOT EXISTS stations_fallback_kept BEFORE UPDATE OF removed_at, is_fallback ON stations "
    "FOR EACH ROW WHEN NEW.is_fallback = 1 AND NEW.removed_at IS NOT NULL "
    "BEGIN SELECT RAISE(ABORT, 'the fallback station cannot be removed'); END",
    "INSERT INTO stations (name, position, is_fallback, access_token, created_at, updated_at) "
    "SELECT 'Cuisine', 1, 1, 'station-' || lower(hex(randomblob(12))), " SERVORA_NOW ", " SERVORA_NOW " "
    "WHERE NOT EXISTS (SELECT 1 FROM stations)",
    "INSERT INTO stations (name, position, is_fallback, access_token, created_at, updated_at) "
    "SELECT 'Bar', 2, 0, 'station-' || lower(hex(randomblob(12))), " SERVORA_NOW ", " SERVORA_NOW " "
    "WHERE (SELECT COUNT(*) FROM stations) = 1",
    "ALTER TABLE categories ADD COLUMN station_id INTEGER REFERENCES stations(id)",
    "ALTER TABLE payment_attempt_items ADD COLUMN note TEXT",
    "CREATE TABLE order_items_v11 ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "order_id INTEGER NOT NULL, "
    "product_id INTEGER, "
    "product_reference TEXT NOT NULL, "
    "product_name TEXT NOT NULL, "
    "quantity REAL NOT NULL, "
    "unit_price REAL NOT NULL, "
    "total REAL NOT NULL, "
    "service_status TEXT NOT NULL, "
    "served_at TEXT, "
    "station_id INTEGER NOT NULL, "
    "note TEXT, "
    "prep_state TEXT NOT NULL DEFAULT 'queued' CHECK (prep_state IN ('queued', 'preparing', 'ready', 'served')), "
    "queued_at TEXT, "
    "started_at TEXT, "
    "ready_at TEXT, "
    "prep_changed_at TEXT, "
    "FOREIGN KEY (order_id) REFERENCES orders(id), "
    "FOREIGN KEY (product_id) REFERENCES products(id), "
    "FOREIGN KEY (station_id) REFERENCES stations(id))",
    "INSERT INTO order_items_v11 (id, order_id, product_id, product_reference, product_name, quantity, unit_price, "
    "total, service_status, served_at, station_id, prep_state, queued_at) "
    "SELECT oi.id, oi.order_id, oi.product_id, oi.product_reference, oi.product_name, oi.quantity, oi.unit_price, "
    "oi.total, oi.service_status, oi.served_at, "
    "COALESCE((SELECT s.id FROM products p JOIN categories c ON c.id = p.category_id "
    "JOIN stations s ON s.id = c.station_id AND s.removed_at IS NULL WHERE p.id = oi.product_id), "
    "(SELECT id FROM stations WHERE is_fallback = 1)), "
    "CASE WHEN oi.service_status = 'served' THEN 'served' ELSE 'queued' END, "
    "(SELECT o.order_date FROM orders o WHERE o.id = oi.order_id) "
    "FROM order_items oi ORDER BY oi.id",
    "DROP TABLE order_items",
    "ALTER TABLE order_items_v11 RENAME TO order_items",
    "CREATE INDEX IF NOT EXISTS idx_order_items_order ON order_items(order_id)",
    "CREATE INDEX IF NOT EXISTS idx_order_items_station ON order_items(station_id, prep_state)",
    "CREATE TRIGGER IF NOT EXISTS stations_set_updated_at AFTER UPDATE ON stations FOR EACH ROW "
    "BEGIN UPDATE stations SET updated_at = " SERVORA_NOW " WHERE id = OLD.id; END",
};

// (table, key column) of every table that has an updated_at column, in creation order.
inline constexpr std::array<std::pair<const char *, const char *>, 8> kUpdatedAtTriggers = {{
    {"categories", "id"},
    {"tables", "id"},
    {"products", "id"},
    {"stock_reservations", "id"},
    {"orders", "id"},
    {"payment_attempts", "id"},
    {"payment_transactions", "id"},
    {"app_settings", "setting_key"},
}};

#undef SERVORA_NOW

} // namespace Schema
