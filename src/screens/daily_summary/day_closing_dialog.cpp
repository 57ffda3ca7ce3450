/*
 * Builds the form that closes one day: warnings first, then a grid of takings, the counted cash
 * with its live difference, and a note. The totals are copied into the dialog, so the figures
 * shown and the difference computed come from the same snapshot. Typing an amount runs
 * refreshDifference(), while validate() is handed to the base form as its validator. Both go
 * through countedCash(), so an amount that shows a difference is also one that the validator
 * accepts.
 */
#include "screens/daily_summary/day_closing_dialog.h"

#include "common/formats.h"
#include "common/parse_money_amount.h"
#include "reports/day_closing_service.h"
#include "widgets/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kClosingDialogWidth = 520;

// Plain text format keeps a label or notice containing markup characters from being rendered as
// rich text. Callers pass the horizontal alignment; vertical centring is added here.
QLabel *cell(const QString &text, bool bold, QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::kFontBody, bold ? QFont::Bold : QFont::Normal));
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

DayClosingDialog::DayClosingDialog(const DayClosingTotals &totals, const QStringList &notices, QWidget *parent)
    : FormDialog(titleFor(totals.day), kClosingDialogWidth, parent, QStringLiteral("Clôturer"))
    , m_totals(totals)
    , m_countedCash(nullptr)
    , m_note(new QPlainTextEdit(this))
    , m_difference(nullptr)
{
    for (const QString &notice : notices) {
        QLabel *label = cell(notice, true, this);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("closingNotice"));
        label->setAccessibleName(notice);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::error());
        label->setPalette(palette);
        addWidget(label);
    }
    auto *figures = new QWidget(this);
    figures->setAccessibleName(QStringLiteral("Encaissements par mode de paiement"));
    auto *grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, Theme::kSpace1);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    int row = 0;
    for (const PaymentWayTotal &way : totals.ways()) {
        grid->addWidget(cell(way.label, false, figures), row, 0);
        grid->addWidget(cell(formatMoney(way.total), false, figures, Qt::AlignRight), row, 1);
        ++row;
    }
    grid->addWidget(
        cell(QStringLiteral("Total des commandes payées (%1)").arg(totals.paidOrderCount), true, figures), row, 0);
    grid->addWidget(cell(formatMoney(totals.totalRevenue), true, figures, Qt::AlignRight), row, 1);
    // After the loop, row is the index of the total line: with three ways of payment the total
    // sits on row 3 and this optional line on row 4.
    if (totals.refundDueTotal > 0) {
        ++row;
        grid->addWidget(cell(QStringLiteral("À rembourser (payé après refus)"), false, figures), row, 0);
        grid->addWidget(cell(formatMoney(totals.refundDueTotal), false, figures, Qt::AlignRight), row, 1);
    }
    grid->setColumnStretch(0, 1);
    addWidget(figures);

    m_countedCash = addTextField(QStringLiteral("Espèces comptées"));
    m_countedCash->setPlaceholderText(QStringLiteral("ex. 125 000"));
    m_difference = cell(QString(), true, this);
    m_difference->setWordWrap(true);
    addWidget(m_difference);

    // Tab moves on to the next widget instead of inserting a tab character in the note.
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(96);
    addField(QStringLiteral("Note"), m_note);

    setTabOrder(m_countedCash, m_note);
    connect(m_countedCash, &QLineEdit::textChanged, this, &DayClosingDialog::refreshDifference);
    setValidator([this] { return validate(); });
    // No textChanged signal has been received yet, so the label is filled once by hand. Both
    // m_countedCash and m_difference must exist by now.
    refreshDifference();
    m_countedCash->setFocus();
}

QString DayClosingDialog::titleFor(const QDate &day)
{
    return QStringLiteral("Clôture du ") + formatDay(day);
}

std::optional<double> DayClosingDialog::countedCash() const
{
    return parseMoneyAmount(m_countedCash->text());
}

QString DayClosingDialog::note() const
{
    return m_note->toPlainText().trimmed();
}

// The difference is counted minus expected: 120 000 counted against 125 000 expected gives -5 000,
// and a surplus is positive. While the amount is unreadable, the label falls back to the expected
// cash alone.
void DayClosingDialog::refreshDifference()
{
    const QString expected = QStringLiteral("Espèces attendues : ") + formatMoneyExact(m_totals.cashTotal);
    const std::optional<double> counted = countedCash();
    m_difference->setText(counted
            ? expected + QStringLiteral(" · Écart : ") + formatCashDifference(*counted - m_totals.cashTotal)
            : expected);
}

// Clears earlier errors, then runs both checks without stopping at the first, so the amount and
// the note can be marked together.
bool DayClosingDialog::validate()
{
    clearFieldErrors();
    bool valid = true;
    if (!countedCash()) {
        setFieldError(m_countedCash,
            m_countedCash->text().trimmed().isEmpty()
                ? QStringLiteral("Saisissez les espèces comptées dans la caisse.")
                : QStringLiteral("Montant illisible : écrivez par exemple 125 000, 12 500,50 ou 12500.5."));
        valid = false;
    }
    // The limit applies to the trimmed note and counts UTF-16 units; a note of exactly the maximum
    // length passes.
    if (note().size() > DayClosingService::kNoteMaxLength) {
        setFieldError(m_note,
            QStringLiteral("La note ne peut pas dépasser %1 caractères.").arg(DayClosingService::kNoteMaxLength));
        valid = false;
    }
    return valid;
}
