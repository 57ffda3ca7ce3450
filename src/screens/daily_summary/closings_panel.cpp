/*
 * Builds one row per saved closing in the constructor and never changes the rows afterwards, so
 * showing new closings takes a new panel. The buttons do no work themselves: they emit a signal
 * carrying the day or the whole closing, and the owner of the panel acts on it. Each row is also
 * recorded with its day, which is how the lookups find a row or its button later.
 */
#include "screens/daily_summary/closings_panel.h"

#include "common/formats.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ClosingsPanel::ClosingsPanel(const QList<DayClosing> &closings, QWidget *parent)
    : SummaryPanel(QStringLiteral("Clôtures enregistrées"), parent)
{
    // With no closing the panel holds just this sentence and m_rows stays empty, so rowCount() is
    // 0 and both lookups give null.
    if (closings.isEmpty()) {
        contentLayout()->addWidget(textLabel(QStringLiteral("Aucune clôture enregistrée pour le moment."),
            Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
        return;
    }
    for (const DayClosing &closing : closings) {
        const QString day = formatDay(closing.totals.day);
        auto *row = new QWidget(this);
        row->setAccessibleName(day);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(Theme::kSpace3);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Theme::kSpaceHalf);
        texts->addWidget(textLabel(day, Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), row));
        // The four texts go through a single arg() call, which fills all the places in one pass.
        texts->addWidget(
            textLabel(QStringLiteral("Total %1 · espèces attendues %2 · comptées %3 · écart %4")
                          .arg(formatMoney(closing.totals.totalRevenue), formatMoneyExact(closing.totals.cashTotal),
                              formatMoneyExact(closing.countedCash), formatCashDifference(closing.cashDifference)),
                Theme::font(Theme::kFontLabel), Theme::onSurfaceVariant(), row));
        if (!closing.note.isEmpty())
            texts->addWidget(textLabel(closing.note, Theme::font(Theme::kFontLabel), Theme::onSurfaceVariant(), row));
        if (closing.totals.refundDueTotal > 0)
            texts->addWidget(textLabel(QStringLiteral("À rembourser : ") + formatMoney(closing.totals.refundDueTotal),
                Theme::font(Theme::kFontLabel, QFont::Bold), Theme::error(), row));
        if (closing.ordersAfterClosing > 0)
            texts->addWidget(textLabel(DayClosing::ordersAfterClosingText(closing.ordersAfterClosing),
                Theme::font(Theme::kFontLabel, QFont::Bold), Theme::error(), row));
        layout->addLayout(texts, 1);

        // Same condition as the warning line above, so the button and its explanation appear
        // together or not at all.
        if (closing.ordersAfterClosing > 0) {
            auto *again = new QPushButton(QStringLiteral("Clôturer à nouveau"), row);
            // The button text is the same on each row; the description adds the day, so that
            // assistive technology can tell them apart.
            again->setAccessibleDescription(QStringLiteral("Clôture du ") + day);
            // The closing is captured by copy: the loop variable refers into the caller's list,
            // which may be gone when the button is clicked.
            connect(again, &QPushButton::clicked, this,
                [this, closing] { Q_EMIT closeAgainRequested(closing.totals.day); });
            layout->addWidget(again, 0, Qt::AlignVCenter);
        }

        auto *pdf = new QPushButton(QStringLiteral("Exporter en PDF"), row);
        pdf->setProperty("variant", QStringLiteral("outlined"));
        pdf->setIcon(AppIcons::icon(AppIcon::PictureAsPdf, Theme::primary()));
        pdf->setAccessibleDescription(QStringLiteral("Clôture du ") + day);
        connect(pdf, &QPushButton::clicked, this, [this, closing] { Q_EMIT pdfRequested(closing); });
        layout->addWidget(pdf, 0, Qt::AlignVCenter);
        contentLayout()->addWidget(row);
        m_rows.append({closing.totals.day, row, pdf});
    }
}

// Takes the first row whose day matches. Callers must handle null, since an older closing may not
// be among those given to the panel.
QWidget *ClosingsPanel::rowOf(const QDate &day) const
{
    for (const Entry &entry : m_rows) {
        if (entry.day == day)
            return entry.row;
    }
    return nullptr;
}

QPushButton *ClosingsPanel::pdfButtonOf(const QDate &day) const
{
    for (const Entry &entry : m_rows) {
        if (entry.day == day)
            return entry.pdf;
    }
    return nullptr;
}
