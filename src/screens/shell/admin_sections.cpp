/*
 * Lists the administration's sections, pairing each label and icon with a function that builds the
 * section's screen on demand. Making the list builds no screen: the shell calls `createScreen`
 * when a section is shown, and `watchCount` once in its constructor for an entry that has one. The
 * closures copy `AdminContext`, but its fields are references, so every copy reaches the same
 * services and these must outlive the list.
 */
#include "screens/shell/admin_sections.h"

#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "payments/silent_payment_service.h"
#include "screens/cashier/cashier_queue_watch.h"
#include "screens/cashier/cashier_screen.h"
#include "screens/categories/categories_screen.h"
#include "screens/daily_summary/daily_summary_screen.h"
#include "screens/exports/order_history_export_screen.h"
#include "screens/home/admin_home_screen.h"
#include "screens/inventory/inventory_screen.h"
#include "screens/orders/orders_screen.h"
#include "screens/products/products_screen.h"
#include "screens/qr_codes/qr_codes_screen.h"
#include "screens/support/support_screen.h"
#include "screens/tables/tables_screen.h"
#include "screens/validation/validation_screen.h"
#include "server/local_http_server_service.h"
#include "server/local_server_config_service.h"

#include <QTimer>

namespace {

// The number of payments waiting at the cashier, kept up to date for the sidebar.
void watchCashierQueue(const AdminContext &context, QObject *owner, std::function<void(int)> showCount)
{
    auto *watch = new CashierQueueWatch(context.cashierSync, context.database, owner);
    // The payments waiting for a decision and the mobile-money payments left without answer, as the
    // section lists them; the latter turn silent by time passing alone.
    const auto count = [&payments = context.payments, &database = context.database, showCount = std::move(showCount)] {
        // Runs from a signal and from timers, and Qt does not support an exception leaving a slot,
        // so a failed read ends here.
        try {
            // With 3 payments waiting for a decision and 2 left without answer, the sidebar gets
            // 5.
            showCount(
                int(payments.cashierPendingApprovals().size()) + SilentPaymentService::silentPaymentCount(database));
        } catch (const std::exception &) {
            // A failed read replaces the last count with 0 until a later run succeeds.
            showCount(0); // the section itself tells what went wrong
        }
    };
    // With `owner` as the context object, Qt drops the connection when it is destroyed, so
    // `showCount` is not called for a shell that is gone. Each of the three connections keeps its
    // own copy of `count`, and with it of `showCount`.
    QObject::connect(watch, &CashierQueueWatch::changed, owner, count);
    auto *clock = new QTimer(owner);
    // A payment that turns silent without any signal is counted at the next tick, at most about 15
    // seconds later.
    clock->setInterval(15 * 1000);
    QObject::connect(clock, &QTimer::timeout, owner, count);
    clock->start();
    // The clock first ticks after a full interval; this gives the first count at the next turn of
    // the event loop, so the caller does not wait for the database.
    QTimer::singleShot(0, owner, count);
}

} // namespace

// An entry's position is the index used for its selection, its badge and its screen: "Caisse"
// stands at 7, so its count goes to badge 7 of both sidebars.
QList<AdminSection> adminSections(const AdminContext &context)
{
    // An entry without a third function leaves `watchCount` empty, which the shell tests before
    // calling it.
    return {
        {QStringLiteral("Accueil"), AppIcon::Dashboard,
            [context](QWidget *parent) -> QWidget * {
                return new AdminHomeScreen(context.database, context.stationPresence, parent);
            }},
        {QStringLiteral("Categories"), AppIcon::Category,
            [context](QWidget *parent) -> QWidget * {
                return new CategoriesScreen(context.database, parent);
            }},
        {QStringLiteral("Produits"), AppIcon::Lunch,
            [context](QWidget *parent) -> QWidget * {
                return new ProductsScreen(context.database, context.images, parent);
            }},
        {QStringLiteral("Inventaire"), AppIcon::Inventory,
            [context](QWidget *parent) -> QWidget * {
                return new InventoryScreen(context.database, parent);
            }},
        {QStringLiteral("Tables"), AppIcon::Table,
            [context](QWidget *parent) -> QWidget * {
                return new TablesScreen(context.database, parent);
            }},
        {QStringLiteral("QR Codes"), AppIcon::QrCode,
            [context](QWidget *parent) -> QWidget * {
                // The configuration service is built anew each time the section is opened.
                return new QrCodesScreen(context.database, LocalServerConfigService(context.database), parent);
            }},
        {QStringLiteral("Commandes"), AppIcon::Receipt,
            [context](QWidget *parent) -> QWidget * {
                return new OrdersScreen(context.database, parent);
            }},
        {QStringLiteral("Caisse"), AppIcon::Payments,
            [context](QWidget *parent) -> QWidget * {
                return new CashierScreen(context.payments, context.silentPayments, context.cashierSync,
                    context.database, context.stationPresence, parent);
            },
            [context](QObject *owner, std::function<void(int)> showCount) {
                // `owner` is the shell, not the cashier screen, so the count goes on while another
                // section is shown.
                watchCashierQueue(context, owner, std::move(showCount));
            }},
        {QStringLiteral("Resume du jour"), AppIcon::LineChart,
            [context](QWidget *parent) -> QWidget * {
                return new DailySummaryScreen(context.database, parent);
            }},
        {QStringLiteral("Export"), AppIcon::Download,
            [context](QWidget *parent) -> QWidget * {
                return new OrderHistoryExportScreen(context.database, parent);
            }},
        {QStringLiteral("Validation"), AppIcon::VerifiedUser,
            [context](QWidget *parent) -> QWidget * {
                return new ValidationScreen(context.database, context.server,
                    LocalServerConfigService(context.database), context.stationPresence, parent);
            }},
        {QStringLiteral("Support"), AppIcon::SupportAgent,
            [](QWidget *parent) -> QWidget * {
                return new SupportScreen(parent);
            }},
    };
}
