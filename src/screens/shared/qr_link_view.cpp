/*
 * Stacks a selectable link, its QR code and a caption in one column. setLink() updates the link
 * text on each call but renders the code again only when the link differs from the one last
 * handled, so refreshing with the same address is cheap.
 */
#include "screens/shared/qr_link_view.h"

#include "documents/qr_code_image.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <stdexcept>

QrLinkView::QrLinkView(const QString &codeName, LinkPlace place, QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_link(textLabel(QString(), Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this))
    , m_code(new QLabel(this))
    , m_caption(textLabel(QString(), Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Theme::kSpace3);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_link->setCursor(Qt::IBeamCursor);
    m_code->setFixedSize(kCodeSize, kCodeSize);
    m_code->setAccessibleName(codeName);
    m_caption->setAlignment(Qt::AlignHCenter);

    // Widgets appear in the order they are added, so the link goes in either before or after the
    // code, according to place.
    if (place == LinkPlace::AboveCode)
        m_column->addWidget(m_link);
    m_column->addWidget(m_code, 0, Qt::AlignHCenter);
    if (place == LinkPlace::BelowCode)
        m_column->addWidget(m_link);
    m_column->addWidget(m_caption);
}

void QrLinkView::setLink(const QString &link, const QString &prefix)
{
    // Set before the early return, because the prefix can change while the link does not.
    m_link->setText(prefix + link);
    if (m_drawn && link == m_encoded)
        return;
    // Recorded before rendering, so a link that is too long is not tried again when the same one
    // is set.
    m_encoded = link;
    m_drawn = true;
    m_code->setAccessibleDescription(link);
    try {
        m_code->setPixmap(QPixmap::fromImage(
            QrCodeImage::render(link, kCodeSize, QrCodeImage::kDefaultMargin, m_code->devicePixelRatioF())));
    } catch (const std::length_error &) {
        // Only an extravagantly long token does this.
        m_code->clear();
        m_code->setWordWrap(true);
        m_code->setAlignment(Qt::AlignCenter);
        m_code->setText(QStringLiteral("Lien trop long pour un QR code"));
    }
}

void QrLinkView::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

void QrLinkView::addBetween(QWidget *widget, Qt::Alignment alignment)
{
    widget->setParent(this);
    // Inserting at the code's own index pushes the code down, so the widget lands directly above
    // it, and widgets added later come below earlier ones.
    m_column->insertWidget(m_column->indexOf(m_code), widget, 0, alignment);
}

void QrLinkView::setSpacing(int spacing)
{
    m_column->setSpacing(spacing);
}
