#pragma once

#include "server/access_token_service.h"

// The token that opens the cashier back office ("cashier-<milliseconds>-<six digits>").
class CashierAccessTokenService : public AccessTokenService {
public:
    explicit CashierAccessTokenService(DatabaseHelper &database);
};
