#pragma once

#include "screens/shell/admin_context.h"
#include "widgets/admin_section.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AppSidebar;
class ElidedLabel;
class NavigationDrawer;
class QToolButton;
class QVBoxLayout;

// The administration window's frame: the navigation sidebar and, beside it, the selected section's
// screen. Below 980 logical pixels of width the sidebar moves into a slide-out drawer opened from
// a top bar that shows the section's label. A screen lives only while its section is selected.
class AdminShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 980;

    // `context` outlives the shell.
    explicit AdminShell(const AdminContext &context, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selected; }
    const QList<AdminSection> &sections() const { return m_sections; }
    QWidget *currentScreen() const { return m_screen; }
    bool isCompact() const { return m_compact; }
    bool isDrawerOpen() const;
    QString topBarTitle() const;

    AppSidebar *sidebar() const { return m_sidebar; }
    AppSidebar *drawerSidebar() const { return m_drawerSidebar; }
    QToolButton *menuButton() const { return m_menuButton; }
    QWidget *topBar() const { return m_topBar; }

public Q_SLOTS:
    // Shows the section's screen in place of the current one; the current section changes nothing.
    void selectSection(int index);
    void openDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScreen(int index);
    void applyLayout();

    QList<AdminSection> m_sections;
    int m_selected = 0;
    bool m_compact = false;
    AppSidebar *m_sidebar;
    AppSidebar *m_drawerSidebar;
    NavigationDrawer *m_drawer;
    QWidget *m_topBar;
    QToolButton *m_menuButton;
    ElidedLabel *m_title;
    QWidget *m_contentArea;
    QVBoxLayout *m_contentLayout;
    QPointer<QWidget> m_screen;
};
