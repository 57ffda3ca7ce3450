#pragma once

#include <array>
#include <utility>

// The version-10 schema: twelve tables, four indexes and ten triggers (eight of them updated_at).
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

#undef SERVORA_NOW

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

} // namespace Schema
