/*
 * Creates a payment link with one POST: createPaymentLink checks the settings, sends the request
 * through httpExchange and hands the answer to readAnswer, which gives the link and token or
 * raises. StateError carries a French text for refusals and incomplete answers, while malformed
 * JSON or members of the wrong type raise other exceptions. No redirect is followed, so a 3xx
 * answer counts as a refusal.
 */
#include "papi/papi_payment_service.h"

#include "common/errors.h"

#include <QNetworkAccessManager>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

const QString kMissingKey = QStringLiteral("La clé API Papi sandbox est manquante.");
const QString kNoLink = QStringLiteral("Impossible de créer le lien de paiement Papi.");
const QString kNoData = QStringLiteral("Papi n’a retourné aucune donnée exploitable.");
const QString kIncomplete = QStringLiteral("La réponse Papi est incomplète.");

[[noreturn]] void typeError(const char *what)
{
    throw std::runtime_error(std::string("Type error in the Papi answer: ") + what);
}

// A member that must be a string when present; null counts as absent.
std::optional<QString> optionalString(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        typeError((std::string("\"") + key + "\" is not a string").c_str());
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

PapiPaymentService::PapiPaymentService(std::chrono::milliseconds transferTimeout)
    : m_transferTimeout(transferTimeout)
{
}

QUrl PapiPaymentService::paymentLinksEndpoint()
{
    QString base = qEnvironmentVariable("SERVORA_PAPI_BASE_URL").trimmed();
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultBaseUrl);
    // The path brings its own leading slash, so a base ending in "//" still joins with a single
    // one.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QLatin1String(kPaymentLinksPath));
}

PapiPaymentLinkResult PapiPaymentService::readAnswer(const HttpAnswer &answer)
{
    const QString text = decodeUtf8Strictly(answer.body);
    // An empty body stands for an empty object and so ends in kNoLink or kNoData, not in a parse
    // error. Parsing comes before the status check: an error answer that is not JSON raises a
    // parse error, not a StateError.
    const Json body = text.isEmpty() ? Json::object() : Json::parse(text.toStdString());
    if (!body.is_object())
        typeError("the body is not an object");

    if (!answer.isSuccess()) {
        const auto error = body.find("error");
        if (error != body.end() && !error->is_null()) {
            if (!error->is_object())
                typeError("\"error\" is not an object");
            const std::optional<QString> message = optionalString(*error, "message");
            // The provider's own message wins over the general text unless it is missing, null or
            // blank; it is raised untrimmed.
            if (message && !message->trimmed().isEmpty())
                throw StateError(*message);
        }
        throw StateError(kNoLink);
    }

    const auto data = body.find("data");
    if (data == body.end() || data->is_null())
        throw StateError(kNoData);
    if (!data->is_object())
        typeError("\"data\" is not an object");
    // Missing, null and blank values all become an empty string, so the check below covers them
    // together; a number raises a type error instead.
    const QString link = optionalString(*data, "paymentLink").value_or(QString()).trimmed();
    const QString token = optionalString(*data, "notificationToken").value_or(QString()).trimmed();
    if (link.isEmpty() || token.isEmpty())
        throw StateError(kIncomplete);
    return {link, token};
}

QCoro::Task<PapiPaymentLinkResult> PapiPaymentService::createPaymentLink(
    PapiPaymentLinkRequest request, PapiSettings settings)
{
    // Checked before any network work; the same text is raised whichever of the two settings is
    // lacking.
    if (!settings.hasApiKey() || !settings.hasWebhookSiteUrl())
        throw StateError(kMissingKey);

    HttpExchangeRequest exchange;
    exchange.method = "POST";
    exchange.url = paymentLinksEndpoint();
    exchange.headers = {
        {"content-type", "application/json; charset=utf-8"},
        {"Token", settings.apiKey.trimmed().toUtf8()},
    };
    exchange.body = QByteArray::fromStdString(request.toJson().dump());
    exchange.transferTimeout = m_transferTimeout;

    // A client of its own, closed (with any connection it holds) when the operation ends.
    const HttpClient client = newHttpClient();
    HttpAnswer answer;
    // Only the exchange sits inside the try, so what readAnswer raises passes through unchanged.
    try {
        answer = co_await httpExchange(*client, std::move(exchange));
    } catch (const ConnectionFailure &failure) {
        throw StateError(QStringLiteral("Connexion au sandbox Papi impossible: ") + failure.message());
    }
    co_return readAnswer(answer);
}
