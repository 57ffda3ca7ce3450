#pragma once

#include "screens/shell/admin_context.h"
#include "widgets/admin_section.h"

#include <QList>

// The sections of the administration, in their fixed order (the home first), their screens built on
// `context`, which outlives them.
QList<AdminSection> adminSections(const AdminContext &context);
