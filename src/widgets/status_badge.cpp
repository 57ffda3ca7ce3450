#include "widgets/status_badge.h"

#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr QRgb kGreenBackground = 0xFFDDF4E4;
constexpr QRgb kGreenText = 0xFF14532D;
constexpr QRgb kRedBackground = 0xFFFCE4E4;
constexpr QRgb kRedText = 0xFF991B1B;
constexpr QRgb kAmberBackground = 0xFFFFF4D9;
constexpr QRgb kAmberText = 0xFF92400E;
constexpr QRgb kPurpleBackground = 0xFFF3E8FF;
constexpr QRgb kPurpleText = 0xFF6B21A8;
constexpr QRgb kGreyBackground = 0xFFE5E7EB;
constexpr QRgb kGreyText = 0xFF374151;

constexpr int kHorizontalPadding = 10;
constexpr int kVerticalPadding = 4;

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
        QRgb background;
        QRgb foreground;
    };
    static const Entry kTable[] = {
        {"active", "Active", kGreenBackground, kGreenText},
        {"inactive", "Inactive", kRedBackground, kRedText},
        {"accepted", "Paiement accepté", kGreenBackground, kGreenText},
        {"refused", "Paiement refusé", kRedBackground, kRedText},
        {"expired", "Paiement expiré", kAmberBackground, kAmberText},
        {"technical_error", "Erreur technique", kPurpleBackground, kPurpleText},
        {"served", "Servie", kGreenBackground, kGreenText},
        {"pending", "En attente", kAmberBackground, kAmberText},
    };
    for (const Entry &entry : kTable) {
        if (status == QLatin1String(entry.value))
            return {
                QString::fromUtf8(entry.label), QColor::fromRgba(entry.background), QColor::fromRgba(entry.foreground)};
    }
    return {status, QColor::fromRgba(kGreyBackground), QColor::fromRgba(kGreyText)};
}

void StatusBadge::setStatus(const QString &status)
{
    m_status = status;
    m_look = lookFor(status);
    setAccessibleName(m_look.label);
    updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const
{
    // Measured in fractional pixels and rounded up, so that the label never loses its last letters.
    const QFontMetricsF metrics(font());
    const qreal text = metrics.boundingRect(m_look.label).width();
    return {int(std::ceil(qMax(text, metrics.horizontalAdvance(m_look.label)))) + 1 + 2 * kHorizontalPadding,
        int(std::ceil(metrics.height())) + 2 * kVerticalPadding};
}

QString StatusBadge::shownText() const
{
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
    const QSize pill = sizeHint().boundedTo(size());
    const QRectF box(QPointF(0, (height() - pill.height()) / 2.0), QSizeF(pill));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.background);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(m_look.foreground);
    painter.drawText(box, Qt::AlignCenter, shownText());
}
