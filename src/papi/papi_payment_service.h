#pragma once

#include "models/papi_payment_link_request.h"
#include "models/papi_payment_link_result.h"
#include "models/papi_settings.h"
#include "papi/http_exchange.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

// The one call to Papi's API: creating a payment link. Holds no state but its time-out.
class PapiPaymentService {
public:
    // Papi's API. SERVORA_PAPI_BASE_URL replaces it (staging, tests).
    static constexpr const char *kDefaultBaseUrl = "https://app.papi.mg";
    static constexpr const char *kPaymentLinksPath = "/dashboard/api/payment-links";

    explicit PapiPaymentService(std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout);

    static QUrl paymentLinksEndpoint();

    // Raises StateError with the French texts of the integration, ConnectionFailure never escapes (it
    // becomes "Connexion au sandbox Papi impossible: ..."); decoding and type errors raise unchanged.
    QCoro::Task<PapiPaymentLinkResult> createPaymentLink(PapiPaymentLinkRequest request, PapiSettings settings);

    // Reads one answer of the endpoint (exposed for the answer-shape tests).
    static PapiPaymentLinkResult readAnswer(const HttpAnswer &answer);

private:
    std::chrono::milliseconds m_transferTimeout;
};
