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
    // Not InstantPopup: Qt's accessibility gives such a button no working action. A click (mouse,
    // keyboard or assistive technology) opens the menu; holding the button opens it too.
    setPopupMode(QToolButton::DelayedPopup);
    setMenu(m_menu);
    connect(this, &QToolButton::clicked, this, &QToolButton::showMenu);
    setCursor(Qt::PointingHandCursor);
}

QAction *ActionMenuButton::addEntry(const QString &text, const QString &value)
{
    QAction *action = m_menu->addAction(text);
    connect(action, &QAction::triggered, this, [this, value] { Q_EMIT chosen(value); });
    return action;
}
