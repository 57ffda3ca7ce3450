/*
 * Plays the merchant-facing side of a payment service in memory. A creation request passes the
 * token check, then either a scripted failure or full validation, and a valid one becomes a stored
 * link. The payer's decision later closes that link once and yields the notification and return
 * address, which the caller acts on before reporting back through recordDelivery. The hash finds
 * links by id while a separate list keeps creation order, so both must grow together.
 */
#include "payment_link_api.h"

#include "common/clock.h"

#include <QRandomGenerator>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace {

using nlohmann::ordered_json;

// These names are compared as plain text. The header initialises m_mode with its own "normal"
// literal, which must stay equal to kNormalMode or a fresh instance would never reach createLink.
const QString kNormalMode = QStringLiteral("normal");
const QString kHangMode = QStringLiteral("hang");
const QString kDropMode = QStringLiteral("drop");

// Draws from the operating system's random source, so ids and tokens can't be predicted from
// earlier ones. Each byte gives two characters: 12 bytes make a 24-character id, 16 bytes a
// 32-character token.
QString randomHex(int bytes)
{
    QByteArray raw;
    raw.reserve(bytes);
    for (int i = 0; i < bytes; ++i)
        raw.append(static_cast<char>(QRandomGenerator::system()->bounded(256)));
    return QString::fromLatin1(raw.toHex());
}

// The result is text because leading zeros count: ten digits stay ten characters even when the
// first is 0.
QString randomDigits(int count)
{
    QString digits;
    digits.reserve(count);
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return digits;
}

bool isNonBlankString(const ordered_json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() && !fromJsonText(*found).trimmed().isEmpty();
}

bool isString(const ordered_json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string();
}

// The host check refuses relative addresses, such as "/retour", which QUrl accepts as valid. QUrl
// lowercases the scheme, so "HTTPS" passes too.
bool isWebUrl(const ordered_json &body, const char *key)
{
    if (!isNonBlankString(body, key))
        return false;
    const QUrl url(fromJsonText(body.at(key)).trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

const QStringList &providers()
{
    static const QStringList names {
        QStringLiteral("MVOLA"), QStringLiteral("ORANGE_MONEY"), QStringLiteral("AIRTEL_MONEY")};
    return names;
}

// What the merchant must send; every problem found is reported, in the order of the keys.
QStringList problemsOf(const ordered_json &body)
{
    QStringList problems;
    const auto amount = body.find("amount");
    // The type test comes first because get<double>() throws on text or null. Zero is refused
    // along with negative amounts.
    if (amount == body.end() || !amount->is_number() || !std::isfinite(amount->get<double>())
        || amount->get<double>() <= 0)
        problems << QStringLiteral("amount doit être un nombre supérieur à zéro.");
    if (!isNonBlankString(body, "clientName"))
        problems << QStringLiteral("clientName doit être un texte non vide.");
    if (!isNonBlankString(body, "reference"))
        problems << QStringLiteral("reference doit être un texte non vide.");
    if (!isString(body, "description"))
        problems << QStringLiteral("description doit être un texte.");
    for (const char *key : {"successUrl", "failureUrl", "notificationUrl"}) {
        if (!isWebUrl(body, key))
            problems << QStringLiteral("%1 doit être une URL http ou https absolue.").arg(QLatin1String(key));
    }
    const auto duration = body.find("validDuration");
    if (duration == body.end() || !duration->is_number_integer() || duration->get<qint64>() <= 0)
        problems << QStringLiteral("validDuration doit être un nombre entier de minutes supérieur à zéro.");
    // The isString test must stay on the left: at() throws when the key is missing. The match is
    // exact and untrimmed, so "mvola" or a name with a trailing blank is refused.
    if (!isString(body, "provider") || !providers().contains(fromJsonText(body.at("provider"))))
        problems << QStringLiteral("provider doit valoir MVOLA, ORANGE_MONEY ou AIRTEL_MONEY.");
    // The key itself is required even when there is no number: null is accepted, an absent key is
    // not.
    const auto phone = body.find("payerPhone");
    if (phone == body.end() || !(phone->is_null() || phone->is_string()))
        problems << QStringLiteral("payerPhone doit être présent, texte ou null.");
    if (!isString(body, "testReason"))
        problems << QStringLiteral("testReason doit être un texte.");
    const auto testMode = body.find("isTestMode");
    if (testMode == body.end() || !testMode->is_boolean())
        problems << QStringLiteral("isTestMode doit être un booléen.");
    return problems;
}

// Stands in for the payer's number in the notification when the merchant sent null. The last
// return serves MVOLA, the one other provider that problemsOf lets through.
QString sandboxPhoneFor(const QString &provider)
{
    if (provider == QLatin1String("ORANGE_MONEY"))
        return QStringLiteral("0321234567");
    if (provider == QLatin1String("AIRTEL_MONEY"))
        return QStringLiteral("0331234567");
    return QStringLiteral("0341234567");
}

} // namespace

PaymentLinkApi::PaymentLinkApi(QString apiKey)
    : m_apiKey(std::move(apiKey))
{
}

QStringList PaymentLinkApi::modeNames()
{
    return {kNormalMode, QStringLiteral("fail422"), QStringLiteral("fail500"), QStringLiteral("empty"),
        QStringLiteral("noData"), QStringLiteral("nullData"), QStringLiteral("incomplete"),
        QStringLiteral("wrongTypes"), QStringLiteral("badError"), QStringLiteral("notJson"),
        QStringLiteral("notObject"), QStringLiteral("notUtf8"), kDropMode, kHangMode};
}

// Trailing slashes go because "/pay/" is appended later: a base ending in "sandbox//" becomes
// "sandbox", and links then contain "sandbox/pay/" with single slashes.
void PaymentLinkApi::setLinkBaseUrl(const QString &baseUrl)
{
    m_linkBaseUrl = baseUrl;
    while (m_linkBaseUrl.endsWith(u'/'))
        m_linkBaseUrl.chop(1);
}

// Blanks around the received token are ignored, but m_apiKey is compared exactly as configured. A
// blank token is refused before the comparison, whatever the key is.
bool PaymentLinkApi::acceptsToken(const QByteArray &token) const
{
    const QString given = QString::fromUtf8(token).trimmed();
    return !given.isEmpty() && given == m_apiKey;
}

void PaymentLinkApi::setMode(const QString &mode, const QString &message, int times)
{
    // Checked before anything is assigned, so a rejected name leaves the current mode, message and
    // count untouched.
    if (!modeNames().contains(mode))
        throw std::invalid_argument(QStringLiteral("unknown mode: %1").arg(mode).toStdString());
    m_mode = mode;
    m_modeMessage = message;
    // A count of 0 means the mode lasts until the next setMode call; negative counts are treated
    // the same way. Normal mode never carries a count.
    m_remainingTimes = mode == kNormalMode ? 0 : std::max(times, 0);
}

SandboxReply PaymentLinkApi::createPaymentLink(
    const QByteArray &token, const QByteArray &contentType, const QByteArray &body)
{
    // Copied because the setMode call below overwrites m_mode while this request must still be
    // answered in the old mode.
    const QString mode = m_mode;
    const bool transportMode = mode == kHangMode || mode == kDropMode;
    // Hang and drop act before any token check, as a broken connection would. In the other modes a
    // 401 or 403 returns here and so does not use up one of the remaining times.
    if (!transportMode) {
        if (QString::fromUtf8(token).trimmed().isEmpty())
            return SandboxReply::error(401, QStringLiteral("Token d’API manquant."));
        if (!acceptsToken(token))
            return SandboxReply::error(403, QStringLiteral("Token d’API invalide."));
    }
    if (mode == kNormalMode)
        return createLink(contentType, body);
    // The message is saved first, since returning to normal clears m_modeMessage. With times = 2,
    // the first request lowers the count to 1, the second lowers it to 0 and restores normal mode
    // but still gets the failure, and the third is handled normally.
    const QString message = m_modeMessage;
    if (m_remainingTimes > 0 && --m_remainingTimes == 0)
        setMode(kNormalMode);
    return answerInMode(mode, message);
}

// Each name from modeNames except normal needs a branch here. The final return, meant for notUtf8,
// also catches whatever no branch matched, so a mode added to the list alone would answer with
// malformed UTF-8. The custom message is used by fail422 only.
SandboxReply PaymentLinkApi::answerInMode(const QString &mode, const QString &message)
{
    if (mode == kHangMode)
        return SandboxReply::hang();
    if (mode == kDropMode)
        return SandboxReply::drop();
    if (mode == QLatin1String("fail422")) {
        return SandboxReply::error(
            422, message.isEmpty() ? QStringLiteral("Le fournisseur de paiement a refusé la demande.") : message);
    }
    if (mode == QLatin1String("fail500"))
        return SandboxReply::raw(500, {}, {});
    if (mode == QLatin1String("empty"))
        return SandboxReply::raw(200, QByteArrayLiteral("application/json"), {});
    if (mode == QLatin1String("noData"))
        return SandboxReply::json(200, {{"success", true}, {"message", "Lien de paiement créé."}});
    if (mode == QLatin1String("nullData"))
        return SandboxReply::json(200, {{"success", true}, {"data", nullptr}});
    // Leaves out notificationToken, and the link stops after "/pay/" with no id, so a client sees
    // a success with unusable data.
    if (mode == QLatin1String("incomplete")) {
        return SandboxReply::json(
            200, {{"success", true}, {"data", {{"paymentLink", toJsonText(m_linkBaseUrl + QStringLiteral("/pay/"))}}}});
    }
    if (mode == QLatin1String("wrongTypes"))
        return SandboxReply::json(
            200, {{"success", true}, {"data", {{"paymentLink", 42}, {"notificationToken", true}}}});
    if (mode == QLatin1String("badError"))
        return SandboxReply::json(422, {{"success", false}, {"error", "Demande refusée."}});
    if (mode == QLatin1String("notJson"))
        return SandboxReply::raw(200, QByteArrayLiteral("text/html"), QByteArrayLiteral("<html>Maintenance</html>"));
    if (mode == QLatin1String("notObject"))
        return SandboxReply::json(200, ordered_json::array({"paymentLink", "notificationToken"}));
    // notUtf8
    return SandboxReply::raw(
        200, QByteArrayLiteral("application/json; charset=utf-8"), QByteArrayLiteral("{\"data\": \"\xff\xfe\xfd\"}"));
}

SandboxReply PaymentLinkApi::createLink(const QByteArray &contentType, const QByteArray &body)
{
    // A substring test, so a header with parameters such as "application/json; charset=utf-8" is
    // accepted.
    if (!contentType.toLower().contains("application/json"))
        return SandboxReply::error(415, QStringLiteral("Le corps doit être envoyé en application/json."));
    ordered_json request;
    try {
        // The caught base class covers syntax errors, invalid UTF-8 and numbers too large for a
        // double, all of which become a 400.
        request = ordered_json::parse(body.begin(), body.end());
    } catch (const ordered_json::exception &) {
        return SandboxReply::error(400, QStringLiteral("Le corps de la demande n’est pas un JSON valide."));
    }
    if (!request.is_object())
        return SandboxReply::error(400, QStringLiteral("Le corps de la demande doit être un objet JSON."));
    // Nothing is stored until this list is empty. The at() and get() calls below rely on it: they
    // would throw on a missing key or a wrong type.
    const QStringList problems = problemsOf(request);
    if (!problems.isEmpty()) {
        SandboxReply reply
            = SandboxReply::error(422, QStringLiteral("Demande de lien de paiement invalide: ") + problems.join(u' '));
        return reply;
    }

    PaymentLink link;
    link.id = randomHex(12);
    link.url = m_linkBaseUrl + QStringLiteral("/pay/") + link.id;
    link.notificationToken = randomHex(16);
    link.amount = request.at("amount").get<double>();
    link.clientName = fromJsonText(request.at("clientName")).trimmed();
    link.reference = fromJsonText(request.at("reference")).trimmed();
    link.description = fromJsonText(request.at("description"));
    link.successUrl = fromJsonText(request.at("successUrl")).trimmed();
    link.failureUrl = fromJsonText(request.at("failureUrl")).trimmed();
    link.notificationUrl = fromJsonText(request.at("notificationUrl")).trimmed();
    // Capped at one day while still 64-bit, so the cast to int cannot overflow. A request for 2000
    // minutes gives 1440, and expiresAt lands 86400 seconds after createdAt.
    link.validDuration = static_cast<int>(std::min<qint64>(request.at("validDuration").get<qint64>(), 24 * 60));
    link.provider = fromJsonText(request.at("provider"));
    // Null leaves the optional empty, which decide later replaces with a sandbox number; an empty
    // string counts as given and is kept.
    if (request.at("payerPhone").is_string())
        link.payerPhone = fromJsonText(request.at("payerPhone"));
    link.testReason = fromJsonText(request.at("testReason"));
    link.isTestMode = request.at("isTestMode").get<bool>();
    link.createdAt = Clock::now();
    link.expiresAt = link.createdAt.addSecs(qint64(link.validDuration) * 60);

    ordered_json data;
    data["paymentLink"] = toJsonText(link.url);
    data["notificationToken"] = toJsonText(link.notificationToken);
    data["reference"] = toJsonText(link.reference);
    data["amount"] = link.amount;
    data["currency"] = "MGA";
    data["provider"] = toJsonText(link.provider);
    data["expiresAt"] = toJsonText(link.expiresAt.toString(Qt::ISODate));
    data["isTestMode"] = link.isTestMode;

    // The id is recorded before the link is passed on with std::move, after which link should no
    // longer be read.
    m_linkOrder.append(link.id);
    m_links.insert(link.id, std::move(link));
    return SandboxReply::json(200, {{"success", true}, {"message", "Lien de paiement créé."}, {"data", data}});
}

// Returns null for an unknown id. The pointer refers to the entry inside m_links, so use it before
// another link is created: an insertion may move entries.
const PaymentLink *PaymentLinkApi::link(const QString &id) const
{
    const auto found = m_links.constFind(id);
    return found == m_links.constEnd() ? nullptr : &found.value();
}

// Oldest first, following m_linkOrder because QHash has no stable order. No entry is null, since
// createLink fills both containers and nothing here removes a link.
QList<const PaymentLink *> PaymentLinkApi::links() const
{
    QList<const PaymentLink *> all;
    all.reserve(m_linkOrder.size());
    for (const QString &id : m_linkOrder)
        all.append(link(id));
    return all;
}

// Checks run in a fixed order: unknown link 404, unknown decision 400, already decided 409,
// expired 410. A refusal changes nothing in the link; on success refusalStatus stays 0, which is
// how the caller tells them apart.
PaymentDecision PaymentLinkApi::decide(const QString &linkId, const QString &decision)
{
    PaymentDecision outcome;
    const auto found = m_links.find(linkId);
    if (found == m_links.end()) {
        outcome.refusalStatus = 404;
        outcome.refusalMessage = QStringLiteral("Lien de paiement introuvable.");
        return outcome;
    }
    PaymentLink &link = found.value();
    const bool pay = decision == QLatin1String("pay");
    if (!pay && decision != QLatin1String("refuse")) {
        outcome.refusalStatus = 400;
        outcome.refusalMessage = QStringLiteral("Décision inconnue.");
        return outcome;
    }
    // Tested before expiry because isExpiredAt is true for open links only; a paid link past its
    // time answers 409, not 410.
    if (link.state != PaymentLink::State::open) {
        outcome.refusalStatus = 409;
        outcome.refusalMessage = QStringLiteral("Ce paiement a déjà été traité.");
        return outcome;
    }
    if (link.isExpiredAt(Clock::now())) {
        outcome.refusalStatus = 410;
        outcome.refusalMessage = QStringLiteral("Ce lien de paiement a expiré.");
        return outcome;
    }

    // The reference points into m_links, so this closes the stored link at once. A second decision
    // gets 409 whether or not the notification was delivered.
    link.state = pay ? PaymentLink::State::paid : PaymentLink::State::refused;
    link.paymentReference = QStringLiteral("SBX") + randomDigits(10);

    ordered_json notification;
    notification["paymentStatus"] = pay ? "SUCCESS" : "FAILED";
    notification["paymentMethod"] = toJsonText(link.provider);
    notification["currency"] = "MGA";
    notification["displayCurrency"] = "MGA";
    notification["amount"] = link.amount;
    notification["estimatedAmount"] = link.amount;
    notification["fee"] = 0.0;
    notification["clientName"] = toJsonText(link.clientName);
    notification["description"] = toJsonText(link.description);
    notification["merchantPaymentReference"] = toJsonText(link.reference);
    notification["paymentReference"] = toJsonText(link.paymentReference);
    // The same token that createLink returned, which lets the merchant tie the notification to its
    // request.
    notification["notificationToken"] = toJsonText(link.notificationToken);
    notification["message"] = pay ? "Paiement effectué avec succès." : "Paiement refusé par le payeur.";
    notification["payerEmail"] = nullptr;
    notification["payerPhone"] = toJsonText(link.payerPhone.value_or(sandboxPhoneFor(link.provider)));
    notification["isTestMode"] = link.isTestMode;

    outcome.linkId = link.id;
    outcome.notificationUrl = link.notificationUrl;
    outcome.notification = std::move(notification);
    outcome.returnUrl = pay ? link.successUrl : link.failureUrl;
    return outcome;
}

// An unknown id is ignored, and a later outcome replaces the earlier one.
void PaymentLinkApi::recordDelivery(const QString &linkId, const QString &outcome)
{
    const auto found = m_links.find(linkId);
    if (found != m_links.end())
        found->notificationDelivery = outcome;
}
