#pragma once

#include "widgets/admin_section.h"

#include <QList>

// The sections of the administration, in their fixed order (the home first).
QList<AdminSection> adminSections();
