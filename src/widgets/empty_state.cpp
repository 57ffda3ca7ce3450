/*
 * Stacks an icon on a halo, a title and a message in one block, and keeps that block centred. The
 * icon is painted once, at construction, into a pixmap. The block's width is not left to the
 * layout: resizeEvent() recomputes it from the widget's width, and the wrapped labels follow.
 */
#include "widgets/empty_state.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 40;
constexpr int kHaloSize = 88;
constexpr int kBlockWidth = 460;
constexpr int kEmptyMargin = 32;

// The icon on a soft halo of the primary colour.
QPixmap haloIcon(AppIcon icon)
{
    // A fixed ratio of 2 gives 176 x 176 device pixels for 88 logical ones; painting below stays
    // in logical units.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kHaloSize, kHaloSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor halo = Theme::primary();
    halo.setAlpha(24);
    painter.setBrush(halo);
    painter.drawEllipse(QRectF(0, 0, kHaloSize, kHaloSize));
    // (88 - 40) / 2 = 24 px on each side centres the icon in the halo.
    const qreal offset = (kHaloSize - kIconSize) / 2.0;
    AppIcons::paint(painter, icon, QRectF(offset, offset, kIconSize, kIconSize), Theme::primary());
    return pixmap;
}

} // namespace

EmptyState::EmptyState(AppIcon icon, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(new QLabel(title, this))
    , m_message(new QLabel(message, this))
{
    // One panel for assistive technology, named by its title, holding the title and the message.
    setAccessibleName(title);
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(haloIcon(icon));
    iconLabel->setFixedSize(kHaloSize, kHaloSize);

    m_title->setFont(Theme::font(Theme::kFontTitle, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_message->setFont(Theme::font(Theme::kFontBody));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette muted = m_message->palette();
    muted.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    m_message->setPalette(muted);
    // An empty message is hidden and takes no line of its own, though the spacing above it stays.
    m_message->setVisible(!message.isEmpty());

    // The labels were created as children of this widget; adding them to the block's layout makes
    // them children of the block.
    m_block = new QWidget(this);
    auto *column = new QVBoxLayout(m_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(iconLabel, 0, Qt::AlignHCenter);
    column->addSpacing(Theme::kSpace6);
    column->addWidget(m_title);
    column->addSpacing(Theme::kSpace2);
    column->addWidget(m_message);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kEmptyMargin, kEmptyMargin, kEmptyMargin, kEmptyMargin);
    // Equal stretches above and below keep the block vertically centred.
    outer->addStretch(1);
    outer->addWidget(m_block, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

// The margins take 64 px: a width of 600 gives a block of 460, a width of 400 gives 336, and
// anything under 64 gives 0 rather than a negative width.
void EmptyState::resizeEvent(QResizeEvent *event)
{
    // A readable measure: the texts wrap within at most kBlockWidth.
    m_block->setFixedWidth(qMax(0, qMin(kBlockWidth, width() - 2 * kEmptyMargin)));
    QWidget::resizeEvent(event);
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::message() const
{
    return m_message->text();
}
