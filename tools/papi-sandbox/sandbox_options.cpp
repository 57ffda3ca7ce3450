/*
 * Turns the command line and three environment variables into a checked SandboxOptions, and builds
 * the usage text. parse() fills the struct from the environment first, lets the arguments
 * overwrite it, and judges the result only after the last argument, so a required key may come
 * from either source. Every refusal leaves through refuse() as a std::invalid_argument whose text
 * is meant to be shown.
 */
#include "sandbox_options.h"

#include "payment_link_api.h"

#include <QUrl>

#include <stdexcept>

namespace {

// A variable that is unset or holds only blanks comes back empty, which parse() treats as not
// given.
QString environmentValue(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

[[noreturn]] void refuse(const QString &text)
{
    throw std::invalid_argument(text.toStdString());
}

} // namespace

QString SandboxOptions::usage()
{
    return QStringLiteral(
        "usage: papi-sandbox --api-key KEY --capture-api-key KEY [--port N] [--base-url URL] [--mode MODE]\n"
        "  --port N             port on 127.0.0.1 (default 8090, 0 = any free port)\n"
        "  --api-key KEY        key expected in the Token header (env PAPI_SANDBOX_API_KEY)\n"
        "  --capture-api-key K  key expected in the Api-Key header of request listings\n"
        "                       (env PAPI_SANDBOX_CAPTURE_API_KEY)\n"
        "  --base-url URL       scheme, host and port of the payment links (env PAPI_SANDBOX_BASE_URL;\n"
        "                       default http://127.0.0.1:PORT)\n"
        "  --mode MODE          initial behaviour of the payment-link endpoint: %1\n")
        .arg(PaymentLinkApi::modeNames().join(QStringLiteral(", ")));
}

SandboxOptions SandboxOptions::parse(const QStringList &arguments)
{
    SandboxOptions options;
    options.apiKey = environmentValue("PAPI_SANDBOX_API_KEY");
    options.captureApiKey = environmentValue("PAPI_SANDBOX_CAPTURE_API_KEY");
    options.baseUrl = environmentValue("PAPI_SANDBOX_BASE_URL");

    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasInlineValue = false;
        // Splits at the first "=" only: "--port=9000" gives "--port" and "9000", and a value may
        // itself contain "=".
        if (const qsizetype equals = name.indexOf(u'='); name.startsWith(QLatin1String("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasInlineValue = true;
        }
        // Tested before a value is asked for, so that a lone "--help" gets the usage text and not
        // a complaint about a missing value.
        if (name == QLatin1String("--help") || name == QLatin1String("-h"))
            refuse(usage());
        if (!hasInlineValue) {
            if (i + 1 >= arguments.size())
                refuse(QStringLiteral("missing value after %1\n").arg(name) + usage());
            // Advancing i here consumes the value, so the loop does not read it as the next
            // option.
            value = arguments.at(++i);
        }
        if (name == QLatin1String("--port")) {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            // The bound has to be checked before the cast: 70000 would wrap to port 4464.
            if (!ok || port > 65535)
                refuse(QStringLiteral("invalid port: %1").arg(value));
            options.port = static_cast<quint16>(port);
        } else if (name == QLatin1String("--api-key")) {
            options.apiKey = value.trimmed();
        } else if (name == QLatin1String("--capture-api-key")) {
            options.captureApiKey = value.trimmed();
        } else if (name == QLatin1String("--base-url")) {
            options.baseUrl = value.trimmed();
        } else if (name == QLatin1String("--mode")) {
            options.mode = value.trimmed();
        } else {
            refuse(QStringLiteral("unknown option: %1\n").arg(name) + usage());
        }
    }

    // An option given with an empty value replaces the environment's key, so it ends here too.
    if (options.apiKey.isEmpty())
        refuse(QStringLiteral("an API key is required (--api-key or PAPI_SANDBOX_API_KEY)\n") + usage());
    if (options.captureApiKey.isEmpty())
        refuse(QStringLiteral("a capture API key is required (--capture-api-key or PAPI_SANDBOX_CAPTURE_API_KEY)\n")
            + usage());
    if (!options.baseUrl.isEmpty()) {
        // "pay.example" parses as a relative path without a host, so it is the host test that
        // refuses it.
        const QUrl url(options.baseUrl, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()
            || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            refuse(QStringLiteral("invalid base URL: %1").arg(options.baseUrl));
    }
    if (!PaymentLinkApi::modeNames().contains(options.mode))
        refuse(QStringLiteral("unknown mode: %1\n").arg(options.mode) + usage());
    return options;
}
