#pragma once

#include "screens/shell/admin_context.h"
#include "support/server_stack.h"
#include "widgets/image_loader.h"

#include <QString>

// What the application's root hands the administration, over the database file at `path`.
struct AdminStack {
    explicit AdminStack(const QString &path)
        : database(path)
        , stack(database)
    {
    }

    AdminContext context()
    {
        return {database, stack.payments, stack.silentPayments, stack.cashierSync, stack.serviceSync,
            stack.stationPresence, stack.server, images};
    }

    DatabaseHelper database;
    ServerStack stack;
    ImageLoader images;
};
