/*
 * Shows a station's refusal message on the shared staff page, under its own title.
 */
#include "web/station_back_office/station_back_office_error_html.h"

#include "web/staff_page.h"

QString stationBackOfficeErrorHtml(const QString &message)
{
    return staffAccessDeniedHtml(u"servora - Poste indisponible", message);
}
