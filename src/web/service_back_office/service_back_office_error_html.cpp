/*
 * Shows a refusal message on the shared staff page, under the service title.
 */
#include "web/service_back_office/service_back_office_error_html.h"

#include "web/staff_page.h"

QString serviceBackOfficeErrorHtml(const QString &message)
{
    return staffAccessDeniedHtml(u"servora - Service indisponible", message);
}
