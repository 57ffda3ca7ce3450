#include "widgets/action_menu_button.h"

#include "widgets/app_icons.h"
#include "widgets/theme.h"

#include <QMenu>

ActionMenuButton::ActionMenuButton(QWidget *parent, const QString &accessibleText)
    : QToolButton(parent)
    , m_menu(new QMenu(this))
{
    setIcon(AppIcons::icon(AppIcon::MoreVert, Theme::onSurfaceVariant()));
    setIconSize(QSize(22, 22));
    setText(accessibleText);
    setToolTip(accessibleText);
    setAccessibleName(accessibleText);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setCursor(Qt::PointingHandCursor);
}

QAction *ActionMenuButton::addEntry(const QString &text, const QString &value)
{
    QAction *action = m_menu->addAction(text);
    connect(action, &QAction::triggered, this, [this, value] { Q_EMIT chosen(value); });
    return action;
}
