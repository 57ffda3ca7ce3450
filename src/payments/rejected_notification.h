#pragma once

#include "common/errors.h"

// A Papi notification that nothing later can make acceptable: it names no attempt of this database,
// carries the wrong token or lacks its reference or token. Its text is that of a StateError; the poller
// records it once and does not offer it again.
class RejectedNotification : public StateError {
public:
    using StateError::StateError;
};

// A Papi notification whose fields have the wrong JSON types: as final as a rejection, but reported as
// a malformed request rather than a refusal.
class MalformedNotification : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
