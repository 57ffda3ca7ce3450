/*
 * Builds the card of one product: name and reference on the left, the three figures and the button
 * on the right. The constructor lays everything out once from its own copy of the row, so new
 * figures need a new card. The label holding each figure is remembered beside its caption, which
 * lets metric() read back the text on show. The card changes no stock: a click is passed on as
 * adjustRequested, and the owner acts on it.
 */
#include "screens/inventory/inventory_card.h"

#include "common/formats.h"
#include "widgets/app_icons.h"
#include "widgets/flow_layout.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One figure of a product: its value in bold above its label, in a small white bordered box.
class MetricBox : public QWidget {
public:
    MetricBox(const QString &label, const QString &value, QWidget *parent)
        : QWidget(parent)
        , m_value(new QLabel(value, this))
    {
        setAccessibleName(label);
        m_value->setFont(Theme::font(Theme::kFontTitleSmall, QFont::Bold));
        // QLabel guesses the format by default; plain text keeps markup-like characters as they
        // are.
        m_value->setTextFormat(Qt::PlainText);
        m_value->setAlignment(Qt::AlignCenter);
        auto *caption = new QLabel(label, this);
        caption->setFont(Theme::font(Theme::kFontCaption));
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignCenter);
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
        caption->setPalette(palette);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Theme::kSpace3, Theme::kSpace2, Theme::kSpace3, Theme::kSpace2);
        column->setSpacing(Theme::kSpaceHalf);
        column->addWidget(m_value);
        column->addWidget(caption);
        // A short figure is widened to 84 and a long one still grows the box through its size
        // hint. The fixed policy then keeps a layout from stretching it.
        setMinimumWidth(84);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QLabel *value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::neutralContainer(), 1));
        painter.setBrush(Qt::white);
        // The half-pixel inset puts the 1-pixel pen on pixel centres; without it the outer half of
        // the border would fall outside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::kRadiusMd, Theme::kRadiusMd);
    }

private:
    QLabel *m_value;
};

} // namespace

InventoryCard::InventoryCard(const InventoryRow &row, QWidget *parent)
    : SurfaceCard(parent)
    , m_row(row)
    , m_adjust(new QPushButton(QStringLiteral("Ajuster"), this))
{
    setAccessibleName(row.name);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(Theme::kSpace6, Theme::kSpace4, Theme::kSpace4, Theme::kSpace4);
    line->setSpacing(Theme::kSpace4);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::kSpace1);
    auto *name = new QLabel(row.name, this);
    name->setFont(Theme::font(Theme::kFontTitleSmall, QFont::ExtraBold));
    name->setWordWrap(true);
    name->setTextFormat(Qt::PlainText);
    auto *reference = new QLabel(row.reference, this);
    reference->setFont(Theme::font(Theme::kFontBody));
    reference->setWordWrap(true);
    reference->setTextFormat(Qt::PlainText);
    QPalette palette = reference->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    reference->setPalette(palette);
    texts->addWidget(name);
    texts->addWidget(reference);
    // Keeps both texts at the top when the figures wrap and make the card taller.
    texts->addStretch(1);
    line->addLayout(texts, 2);

    // Created without a parent because the card already has its layout; addLayout() below hands it
    // over to the row.
    auto *figures = new FlowLayout(nullptr, Theme::kSpace2, Theme::kSpace2);
    figures->setAlignment(Qt::AlignRight);
    const QList<std::pair<QString, double>> values = {
        {QStringLiteral("Stock"), row.stockQuantity},
        {QStringLiteral("Réservé"), row.reservedQuantity},
        {QStringLiteral("Disponible"), row.availableQuantity()},
    };
    for (const auto &[label, value] : values) {
        auto *box = new MetricBox(label, formatWholeQuantity(value), this);
        figures->addWidget(box);
        // The box owns this label and the card owns the box, so the pointer stays valid as long as
        // the card lives.
        m_metrics.append({label, box->value()});
    }
    m_adjust->setIcon(AppIcons::icon(AppIcon::SwapVert, Theme::onPrimary(), Theme::kIconSm));
    m_adjust->setAccessibleName(QStringLiteral("Ajuster"));
    figures->addWidget(m_adjust);
    line->addLayout(figures, 3);

    connect(m_adjust, &QPushButton::clicked, this, &InventoryCard::adjustRequested);
}

// The label must match exactly, accents included ("Réservé"); an unknown one gives a null string.
QString InventoryCard::metric(const QString &label) const
{
    for (const auto &[name, value] : m_metrics) {
        if (name == label)
            return value->text();
    }
    return {};
}
