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

#include <QTimer>

namespace {

// The number of payments waiting at the cashier, kept up to date for the sidebar.
void watchCashierQueue(QObject *owner, std::function<void(int)> showCount)
{
    auto *watch = new CashierQueueWatch(CashierDashboardSyncService::instance(), DatabaseHelper::instance(), owner);
    // The payments waiting for a decision and the mobile-money payments left without answer, as the
    // section lists them; the latter turn silent by time passing alone.
    const auto count = [showCount = std::move(showCount)] {
        try {
            DatabaseHelper &database = DatabaseHelper::instance();
            showCount(int(LocalHttpServerService::shared().paymentService().cashierPendingApprovals().size())
                + SilentPaymentService::silentPaymentCount(database));
        } catch (const std::exception &) {
            showCount(0); // the section itself tells what went wrong
        }
    };
    QObject::connect(watch, &CashierQueueWatch::changed, owner, count);
    auto *clock = new QTimer(owner);
    clock->setInterval(15 * 1000);
    QObject::connect(clock, &QTimer::timeout, owner, count);
    clock->start();
    QTimer::singleShot(0, owner, count);
}

} // namespace

QList<AdminSection> adminSections()
{
    return {
        {QStringLiteral("Accueil"), AppIcon::Dashboard,
            [](QWidget *parent) -> QWidget * {
                return new AdminHomeScreen(parent);
            }},
        {QStringLiteral("Categories"), AppIcon::Category,
            [](QWidget *parent) -> QWidget * {
                return new CategoriesScreen(parent);
            }},
        {QStringLiteral("Produits"), AppIcon::Lunch,
            [](QWidget *parent) -> QWidget * {
                return new ProductsScreen(parent);
            }},
        {QStringLiteral("Inventaire"), AppIcon::Inventory,
            [](QWidget *parent) -> QWidget * {
                return new InventoryScreen(parent);
            }},
        {QStringLiteral("Tables"), AppIcon::Table,
            [](QWidget *parent) -> QWidget * {
                return new TablesScreen(parent);
            }},
        {QStringLiteral("QR Codes"), AppIcon::QrCode,
            [](QWidget *parent) -> QWidget * {
                return new QrCodesScreen(parent);
            }},
        {QStringLiteral("Commandes"), AppIcon::Receipt,
            [](QWidget *parent) -> QWidget * {
                return new OrdersScreen(parent);
            }},
        {QStringLiteral("Caisse"), AppIcon::Payments,
            [](QWidget *parent) -> QWidget * { return new CashierScreen(parent); }, watchCashierQueue},
        {QStringLiteral("Resume du jour"), AppIcon::LineChart,
            [](QWidget *parent) -> QWidget * {
                return new DailySummaryScreen(parent);
            }},
        {QStringLiteral("Export"), AppIcon::Download,
            [](QWidget *parent) -> QWidget * {
                return new OrderHistoryExportScreen(parent);
            }},
        {QStringLiteral("Validation"), AppIcon::VerifiedUser,
            [](QWidget *parent) -> QWidget * {
                return new ValidationScreen(parent);
            }},
        {QStringLiteral("Support"), AppIcon::SupportAgent,
            [](QWidget *parent) -> QWidget * {
                return new SupportScreen(parent);
            }},
    };
}
