/*
 * Wraps the refusal message in the shared staff page, under a cashier title.
 */
#include "web/cashier_back_office/cashier_back_office_error_html.h"

#include "web/staff_page.h"

QString cashierBackOfficeErrorHtml(const QString &message)
{
    return staffAccessDeniedHtml(u"servora - Caisse indisponible", message);
}
