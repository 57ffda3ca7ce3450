#include "screens/shell/admin_sections.h"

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
