#include "screens/support/support_info_card.h"

#include "widgets/note_box.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

SupportInfoCard::SupportInfoCard(AppIcon icon, const QString &title, const QList<Line> &lines, QWidget *parent)
    : SurfaceCard(parent)
    , m_title(textLabel(title, Theme::font(18, QFont::Bold), Theme::onSurface(), this))
{
    setAccessibleName(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(14);
    auto *badge = new QLabel(this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppIcons::pixmap(icon, 24, QColor(kIconColor), devicePixelRatioF()));
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(QColor(kIconBackground).name(QColor::HexRgb)));
    heading->addWidget(badge, 0, Qt::AlignTop);
    heading->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addSpacing(18);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *box = new NoteBox(this);
        box->contentLayout()->setSpacing(4);
        box->contentLayout()->addWidget(
            textLabel(lines.at(i).label, Theme::font(13, QFont::DemiBold), Theme::onSurfaceVariant(), box));
        QLabel *value = textLabel(lines.at(i).value, Theme::font(16, QFont::Bold), Theme::onSurface(), box);
        value->setObjectName(QStringLiteral("supportValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setCursor(Qt::IBeamCursor);
        box->contentLayout()->addWidget(value);
        m_values.append(value);
        if (i > 0)
            column->addSpacing(kLineSpacing);
        column->addWidget(box);
    }
}

QString SupportInfoCard::title() const
{
    return m_title->text();
}
