/*
 * Builds the card of one payment attempt waiting for the cashier and reports the cashier's choice
 * through signals. The public constructors lead to a private one, which picks the notice and the
 * buttons from the card's kind: ordinary, silent for some minutes, or paid after a refusal. The
 * kind is fixed at construction, and the keyboard and painting code rely on the same two flags.
 * The card changes no payment itself: whoever receives its signals acts, and uses setBusy or
 * setChecking meanwhile.
 */
#include "screens/cashier/attempt_card.h"

#include "common/formats.h"
#include "models/payment_mode_label.h"
#include "models/silent_payment.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString orDash(const std::optional<QString> &value)
{
    // Blank text counts as missing, but a real value is returned as it is, with its spaces.
    return value && !value->trimmed().isEmpty() ? *value : QStringLiteral("-");
}

// A small labelled value, as in the meta cards of the phone page.
QWidget *metaCell(const QString &label, const QString &value, QWidget *parent)
{
    auto *cell = new QFrame(parent);
    cell->setObjectName(QStringLiteral("metaCell"));
    cell->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names this one object because QLabel is itself a QFrame: a plain QFrame selector
    // would also put a border around both labels inside.
    cell->setStyleSheet(QStringLiteral("QFrame#metaCell { background: %1; border: 1px solid %2; "
                                       "border-radius: %3px; }")
                            .arg(Theme::neutralSurface().name(), Theme::outlineVariant().name())
                            .arg(Theme::kRadiusSm));
    cell->setAccessibleName(label);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(Theme::kSpace2, Theme::kSpace2, Theme::kSpace2, Theme::kSpace2);
    column->setSpacing(Theme::kSpaceHalf);
    column->addWidget(textLabel(label, Theme::font(Theme::kFontCaption, QFont::Bold), Theme::onSurfaceVariant(), cell));
    column->addWidget(textLabel(value, Theme::font(Theme::kFontBody, QFont::DemiBold), Theme::onSurface(), cell));
    return cell;
}

// A red or amber notice under the card's head.
QFrame *noticeBox(
    const QString &name, const QColor &background, const QColor &ink, const QString &text, QWidget *parent)
{
    auto *warning = new QFrame(parent);
    warning->setObjectName(name);
    warning->setAttribute(Qt::WA_StyledBackground, true);
    // The object name goes into the selector, which keeps the background off the labels inside.
    // The first arg call fills %1 and %2 together, and the next one fills %3.
    warning->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                               .arg(name, background.name())
                               .arg(Theme::kRadiusSm));
    warning->setAccessibleName(text);
    auto *row = new QHBoxLayout(warning);
    row->setContentsMargins(Theme::kSpace2, Theme::kSpace2, Theme::kSpace2, Theme::kSpace2);
    row->setSpacing(Theme::kSpace2);
    auto *icon = new QLabel(warning);
    // Drawn for the screen's pixel ratio, so the icon stays sharp on a scaled display, while the
    // fixed size below is in logical pixels.
    icon->setPixmap(AppIcons::pixmap(AppIcon::Warning, Theme::kIconSm, ink, warning->devicePixelRatioF()));
    icon->setFixedSize(Theme::kIconSm, Theme::kIconSm);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(textLabel(text, Theme::font(Theme::kFontLabel, QFont::Bold), ink, warning), 1);
    return warning;
}

} // namespace

// The attempt is flagged as silent when minutes are given; an empty value makes an ordinary card.
AttemptCard::AttemptCard(const PaymentAttemptDetails &attempt, std::optional<int> silentMinutes, QWidget *parent)
    : AttemptCard(attempt, silentMinutes, false, parent)
{
}

// The PaidAfterRefusal argument carries no data and only selects this overload. No silent minutes
// are passed on, so the two special kinds never meet on one card.
AttemptCard::AttemptCard(const PaymentAttemptDetails &attempt, PaidAfterRefusal, QWidget *parent)
    : AttemptCard(attempt, std::nullopt, true, parent)
{
}

AttemptCard::AttemptCard(
    const PaymentAttemptDetails &attempt, std::optional<int> silentMinutes, bool paidAfterRefusal, QWidget *parent)
    : SurfaceCard(parent)
    , m_attempt(attempt)
    , m_flagged(silentMinutes.has_value() || paidAfterRefusal)
    , m_paidAfterRefusal(paidAfterRefusal)
{
    // Lets the card take focus by Tab and by click; without it the Enter key and the focus ring
    // below would not work.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(attempt.tableName);
    setAccessibleDescription(formatMoney(attempt.amount));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kSpace6, Theme::kSpace4, Theme::kSpace6, Theme::kSpace4);
    column->setSpacing(Theme::kSpace3);

    auto *head = new QHBoxLayout;
    head->setSpacing(Theme::kSpace2);
    auto *names = new QVBoxLayout;
    names->setSpacing(Theme::kSpaceHalf);
    names->addWidget(
        textLabel(attempt.tableName, Theme::font(Theme::kFontTitleSmall, QFont::Bold), Theme::onSurface(), this));
    names->addWidget(
        textLabel(formatDayTime(attempt.createdAt), Theme::font(Theme::kFontLabel), Theme::onSurfaceVariant(), this));
    head->addLayout(names, 1);
    auto *pill
        = textLabel(paidAfterRefusal ? QStringLiteral("Décision à prendre") : QStringLiteral("Paiement à confirmer"),
            Theme::font(Theme::kFontCaption, QFont::Bold), Theme::onCautionContainer(), this);
    // Keeps the pill on one line; the names on the left have the stretch and take the remaining
    // width.
    pill->setWordWrap(false);
    pill->setObjectName(QStringLiteral("pill"));
    pill->setAttribute(Qt::WA_StyledBackground, true);
    pill->setStyleSheet(QStringLiteral("QLabel#pill { background: %1; border-radius: %2px; padding: %3px %4px; }")
                            .arg(Theme::cautionContainer().name())
                            .arg(Theme::kRadiusMd)
                            .arg(Theme::kSpace1)
                            .arg(Theme::kSpace2));
    head->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(head);

    // At most one notice is shown, as silent minutes and a late payment exclude each other and the
    // expiry notice is the last resort.
    if (silentMinutes)
        column->addWidget(noticeBox(QStringLiteral("silentWarning"), Theme::alertContainer(), Theme::onAlertContainer(),
            SilentPayment::flagText(*silentMinutes), this));
    if (paidAfterRefusal) {
        // The customer's reference is preferred, and the provider's is used when it is absent or
        // blank; if that is missing too, orDash puts a dash in the sentence.
        const std::optional<QString> reference
            = attempt.customerPaymentReference && !attempt.customerPaymentReference->trimmed().isEmpty()
            ? attempt.customerPaymentReference
            : attempt.providerReference;
        column->addWidget(noticeBox(QStringLiteral("lateWarning"), Theme::alertContainer(), Theme::onAlertContainer(),
            PaymentAttemptDetails::paidAfterRefusalText(
                formatMoney(attempt.amount), mobileMoneyOperatorName(attempt.paymentProvider), orDash(reference)),
            this));
    } else if (!silentMinutes && attempt.reservationExpired) {
        // Reached only on an ordinary card: on a silent one the red notice already stands here and
        // the expiry is left out.
        column->addWidget(noticeBox(QStringLiteral("expiredWarning"), Theme::cautionContainer(),
            Theme::onCautionContainer(), PaymentAttemptDetails::reservationExpiredText(), this));
    }

    auto *meta = new QGridLayout;
    meta->setSpacing(Theme::kSpace2);
    const QList<QWidget *> cells = {
        metaCell(QStringLiteral("Référence client"), orDash(attempt.customerPaymentReference), this),
        metaCell(QStringLiteral("Référence interne"), orDash(attempt.providerReference), this),
        metaCell(QStringLiteral("Mode"), paymentModeLabel(attempt.paymentProvider), this),
        metaCell(QStringLiteral("Expire le"),
            attempt.expiresAt ? formatDayTime(*attempt.expiresAt) : QStringLiteral("-"), this),
    };
    // Fills two columns row by row: cells 0 and 1 make the first row, cells 2 and 3 the second.
    for (int i = 0; i < cells.size(); ++i)
        meta->addWidget(cells.at(i), i / 2, i % 2);
    column->addLayout(meta);

    auto *items = new QVBoxLayout;
    items->setSpacing(Theme::kSpace1);
    // Each item gives a line with its name, quantity and total, followed by its note and its stock
    // warning when it has them.
    for (const PaymentAttemptDetailsItem &item : attempt.items) {
        auto *line = new QHBoxLayout;
        line->addWidget(textLabel(item.productName + QStringLiteral(" x ") + formatQuantity(item.quantity),
                            Theme::font(Theme::kFontBody), Theme::onSurface(), this),
            1);
        auto *total = textLabel(formatMoney(item.total), Theme::font(Theme::kFontBody), Theme::onSurface(), this);
        // The amount stays on one line at the right edge, while a long product name wraps in the
        // stretched space.
        total->setWordWrap(false);
        line->addWidget(total);
        items->addLayout(line);
        if (!item.note.isEmpty()) {
            QFont bold = Theme::font(13);
            bold.setBold(true);
            items->addWidget(textLabel(QStringLiteral("Note : ") + item.note, bold, Theme::onSurface(), this));
        }
        // Confirming still makes the order: the cashier sees beforehand that the shelf will not follow.
        if (item.stockShortfall > 0)
            items->addWidget(textLabel(QStringLiteral("Stock insuffisant : ") + formatQuantity(item.stockShortfall)
                    + QStringLiteral(" manquant(s)"),
                Theme::font(Theme::kFontLabel, QFont::Bold), Theme::error(), this));
    }
    column->addLayout(items);

    auto *totalLine = new QHBoxLayout;
    totalLine->addWidget(textLabel(QStringLiteral("Total"), Theme::font(Theme::kFontBodyLarge, QFont::DemiBold),
                             Theme::onSurface(), this),
        1);
    auto *amount
        = textLabel(formatMoney(attempt.amount), Theme::font(Theme::kFontTitle, QFont::Bold), Theme::onSurface(), this);
    amount->setWordWrap(false);
    totalLine->addWidget(amount);
    column->addLayout(totalLine);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(Theme::kSpace2);
    // Exactly two buttons are made, and the pointers of the others stay null, which is why the
    // loops over all five test each one.
    if (m_paidAfterRefusal) {
        m_createOrder = new QPushButton(QStringLiteral("Créer la commande"), this);
        m_createOrder->setIcon(AppIcons::icon(AppIcon::Check, Theme::onPrimary()));
        // The click is passed straight on as the card's own signal; the card waits for its owner
        // to act.
        connect(m_createOrder, &QPushButton::clicked, this, &AttemptCard::createOrderRequested);
        actions->addWidget(m_createOrder, 1);
        m_refund = new QPushButton(QStringLiteral("À rembourser"), this);
        m_refund->setProperty("variant", QStringLiteral("danger"));
        connect(m_refund, &QPushButton::clicked, this, &AttemptCard::refundRequested);
        actions->addWidget(m_refund, 1);
    } else {
        // In this branch the flag can only mean a silent payment. Such a card offers a check in
        // place of the confirmation, so it cannot be confirmed from here.
        if (m_flagged) {
            m_check = new QPushButton(QStringLiteral("Vérifier maintenant"), this);
            m_check->setIcon(AppIcons::icon(AppIcon::Refresh, Theme::onPrimary()));
            connect(m_check, &QPushButton::clicked, this, &AttemptCard::checkRequested);
            actions->addWidget(m_check, 1);
        } else {
            m_confirm = new QPushButton(QStringLiteral("Confirmer"), this);
            m_confirm->setIcon(AppIcons::icon(AppIcon::Check, Theme::onPrimary()));
            connect(m_confirm, &QPushButton::clicked, this, &AttemptCard::confirmRequested);
            actions->addWidget(m_confirm, 1);
        }
        m_refuse = new QPushButton(QStringLiteral("Refuser"), this);
        m_refuse->setProperty("variant", QStringLiteral("danger"));
        connect(m_refuse, &QPushButton::clicked, this, &AttemptCard::refuseRequested);
        actions->addWidget(m_refuse, 1);
    }
    // The same minimum height for whichever buttons exist, an easy target for a finger.
    for (QPushButton *button : {m_confirm, m_check, m_refuse, m_createOrder, m_refund}) {
        if (button)
            button->setMinimumHeight(44);
    }
    column->addLayout(actions);
}

// Disables every button while an action runs, so a second click cannot send another request. Enter
// is held back as well, since keyPressEvent looks at the button's state.
void AttemptCard::setBusy(bool busy)
{
    for (QPushButton *button : {m_confirm, m_check, m_refuse, m_createOrder, m_refund}) {
        if (button)
            button->setEnabled(!busy);
    }
}

// Busy state plus a changed label on the check button. On a card without that button it does the
// same as setBusy.
void AttemptCard::setChecking(bool checking)
{
    setBusy(checking);
    if (m_check)
        m_check->setText(checking ? QStringLiteral("Vérification en cours…") : QStringLiteral("Vérifier maintenant"));
}

void AttemptCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter stands for the first button, chosen by the same tests as in the constructor, so
        // the pointer is never null here. These conditions and those of the constructor must
        // change together.
        QPushButton *first = m_paidAfterRefusal ? m_createOrder : m_flagged ? m_check : m_confirm;
        if (first->isEnabled())
            first->click();
        // Accepted even when the button is disabled, so that Enter during a running action does
        // not travel on to a parent widget.
        event->accept();
        return;
    }
    SurfaceCard::keyPressEvent(event);
}

void AttemptCard::focusInEvent(QFocusEvent *event)
{
    SurfaceCard::focusInEvent(event);
    // The focus ring is drawn by paintEvent, so a repaint is asked for when focus comes, and again
    // when it goes, to remove the ring.
    update();
}

void AttemptCard::focusOutEvent(QFocusEvent *event)
{
    SurfaceCard::focusOutEvent(event);
    update();
}

void AttemptCard::paintEvent(QPaintEvent *event)
{
    // The base card is painted first, as the edge and the ring would otherwise be covered by its
    // surface.
    SurfaceCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The amber edge of a waiting payment, and a ring while the card has the keyboard focus.
    painter.setPen(Qt::NoPen);
    // Flagged covers both special kinds, silent and paid after a refusal, so they share the alert
    // colour; amber is left to ordinary cards.
    painter.setBrush(m_flagged ? Theme::onAlertContainer() : Theme::amber());
    painter.drawRoundedRect(QRectF(0, 0, 6, height()), 3, 3);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::primary(), 2.5));
        // The line is centred on the rectangle's edge, so a pen of 2.5 reaches 1.25 outward.
        // Moving the rectangle in by 1.5 leaves 0.25 to spare, and the ring is not cut off at the
        // widget's border.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), Theme::kCardRadius - 1, Theme::kCardRadius - 1);
    }
}
