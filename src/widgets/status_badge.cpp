/*
 * Maps a status string to a label and two colours, then measures and paints them as a pill.
 * setStatus() stores the result of lookFor() in m_look, from which the size, the accessible name
 * and the painting are all derived. sizeHint() is the common measure: shownText() compares the
 * width with it to decide on eliding, and paintEvent() takes the pill's size from it.
 */
#include "widgets/status_badge.h"

#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kHorizontalPadding = Theme::kSpace2;
constexpr int kVerticalPadding = Theme::kSpace1;

} // namespace

StatusBadge::StatusBadge(const QString &status, QWidget *parent)
    : QWidget(parent)
{
    setFont(Theme::font(Theme::kFontCaption, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    installAccessibleRoles();
    setStatus(status);
}

StatusBadge::Look StatusBadge::lookFor(const QString &status)
{
    struct Entry {
        const char *value;
        const char *label;
        // Functions and not colours, so that the theme is asked at each lookup and the static
        // table holds no QColor built once.
        QColor (*background)();
        QColor (*foreground)();
    };
    static const Entry kTable[] = {
        {"active", "Active", Theme::successContainer, Theme::onSuccessContainer},
        {"inactive", "Inactive", Theme::alertContainer, Theme::onAlertContainer},
        {"accepted", "Paiement accepté", Theme::successContainer, Theme::onSuccessContainer},
        {"refused", "Paiement refusé", Theme::alertContainer, Theme::onAlertContainer},
        {"expired", "Paiement expiré", Theme::cautionContainer, Theme::onCautionContainer},
        {"technical_error", "Erreur technique", Theme::faultContainer, Theme::onFaultContainer},
        {"served", "Servie", Theme::successContainer, Theme::onSuccessContainer},
        {"pending", "En attente", Theme::cautionContainer, Theme::onCautionContainer},
    };
    for (const Entry &entry : kTable) {
        // The comparison is exact: "served" gives "Servie", while "Served" matches no entry and is
        // shown as it stands in the neutral colours. The labels hold accented letters and are
        // therefore decoded as UTF-8.
        if (status == QLatin1String(entry.value))
            return {QString::fromUtf8(entry.label), entry.background(), entry.foreground()};
    }
    return {status, Theme::neutralContainer(), Theme::onNeutralContainer()};
}

void StatusBadge::setStatus(const QString &status)
{
    m_status = status;
    m_look = lookFor(status);
    setAccessibleName(m_look.label);
    // The size policy is fixed, so a longer or shorter label changes the width only if the layout
    // reads the size hint again.
    updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const
{
    // Measured in fractional pixels and rounded up, so that the label never loses its last letters.
    const QFontMetricsF metrics(font());
    // Glyphs may reach beyond their advance, or the advance beyond the ink, so the wider of the
    // two measures counts. A text of 40.2 is rounded up to 41 and gets 1 more, plus the padding on
    // both sides.
    const qreal text = metrics.boundingRect(m_look.label).width();
    return {int(std::ceil(qMax(text, metrics.horizontalAdvance(m_look.label)))) + 1 + 2 * kHorizontalPadding,
        int(std::ceil(metrics.height())) + 2 * kVerticalPadding};
}

QString StatusBadge::shownText() const
{
    // At full width the label is returned untouched, without going through the integer metrics
    // below, whose rounding could cut a label that fits.
    if (width() >= sizeHint().width())
        return m_look.label;
    return fontMetrics().elidedText(m_look.label, Qt::ElideRight, width() - 2 * kHorizontalPadding);
}

void StatusBadge::changeEvent(QEvent *event)
{
    // The application style may hand the badge another font when it is polished: resize to it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pill does not stretch with the widget: with a hint 24 high in a widget 40 high, it is
    // painted 24 high from y = 8. In a smaller widget it shrinks to fit.
    const QSize pill = sizeHint().boundedTo(size());
    const QRectF box(QPointF(0, (height() - pill.height()) / 2.0), QSizeF(pill));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.background);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(m_look.foreground);
    painter.drawText(box, Qt::AlignCenter, shownText());
}
