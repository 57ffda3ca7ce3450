#pragma once

#include <QString>
#include <QStringList>

// How the sandbox is started: from the command line, with environment variables as fallbacks.
struct SandboxOptions {
    quint16 port = 8090;
    // Key expected in the "Token" header of payment-link requests (and of the control endpoint).
    QString apiKey;
    // Key expected in the "Api-Key" header of the captured-request listing.
    QString captureApiKey;
    // Scheme, host and port written into the payment links; empty means the listening address.
    QString baseUrl;
    // Behaviour of the payment-link endpoint at start-up (see PaymentLinkApi::modeNames()).
    QString mode = QStringLiteral("normal");

    // Parses the arguments (argv[0] included). Throws std::invalid_argument with a text for people.
    static SandboxOptions parse(const QStringList &arguments);
    static QString usage();
};
