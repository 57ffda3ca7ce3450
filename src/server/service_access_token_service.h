#pragma once

#include "server/access_token_service.h"

// The token that opens the service (waiters') back office ("service-<milliseconds>-<six digits>").
class ServiceAccessTokenService : public AccessTokenService {
public:
    explicit ServiceAccessTokenService(DatabaseHelper &database);
};
