/*
 * Keeps one selected section and one screen in step with two sidebars, a fixed one and one in a
 * drawer. A choice in either goes through selectSection(), which marks the entry in both and has
 * showScreen() replace the screen. Resizing takes a separate path: applyLayout() decides from the
 * width alone which navigation is visible and leaves the screen as it is.
 */
#include "screens/shell/admin_shell.h"

#include "screens/shell/admin_sections.h"
#include "widgets/app_sidebar.h"
#include "widgets/elided_label.h"
#include "widgets/navigation_drawer.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTopBarHeight = 64;

// The compact layout's application bar: a menu button and the section's title over a hairline.
class TopBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::background());
        // The line takes the widget's last pixel row: at a height of 64 it is row 63.
        painter.fillRect(QRect(0, height() - 1, width(), 1), Theme::outlineVariant());
    }
};

} // namespace

// Members are initialised in the header's order, which matters here: both sidebars read
// `m_sections`, the button and the title need `m_topBar`, and the content layout needs its area.
AdminShell::AdminShell(const AdminContext &context, QWidget *parent)
    : QWidget(parent)
    , m_sections(adminSections(context))
    , m_sidebar(new AppSidebar(m_sections, 0, this))
    , m_drawerSidebar(new AppSidebar(m_sections, 0))
    , m_drawer(nullptr)
    , m_topBar(new TopBar(this))
    , m_menuButton(new QToolButton(m_topBar))
    , m_title(new ElidedLabel(QString(), m_topBar))
    , m_contentArea(new QWidget(this))
    , m_contentLayout(new QVBoxLayout(m_contentArea))
{
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Theme::background());
    setPalette(page);

    m_menuButton->setIcon(AppIcons::icon(AppIcon::Menu, Theme::onSurface()));
    m_menuButton->setIconSize(QSize(Theme::kIconLg, Theme::kIconLg));
    m_menuButton->setToolTip(QStringLiteral("Menu"));
    m_menuButton->setAccessibleName(QStringLiteral("Menu"));
    m_menuButton->setCursor(Qt::PointingHandCursor);
    m_title->setFont(Theme::font(Theme::kFontTitle, QFont::Bold));
    m_title->setColor(Theme::onSurface());

    m_topBar->setFixedHeight(kTopBarHeight);
    auto *bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(Theme::kSpace3, 0, Theme::kSpace6, 0);
    bar->setSpacing(Theme::kSpace2);
    bar->addWidget(m_menuButton);
    bar->addWidget(m_title, 1);

    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_topBar);
    main->addWidget(m_contentArea, 1);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_sidebar);
    root->addLayout(main, 1);

    m_drawerSidebar->setRoundedTrailingEdge(true);
    // The drawer's sidebar was made without a parent and is handed over here. The drawer must
    // exist before applyLayout() runs, since a wide window closes it at once.
    m_drawer = new NavigationDrawer(m_drawerSidebar, this);

    connect(m_sidebar, &AppSidebar::entrySelected, this, &AdminShell::selectSection);
    // selectSection() returns early for the current section, but the drawer still closes.
    connect(m_drawerSidebar, &AppSidebar::entrySelected, this, [this](int index) {
        selectSection(index);
        m_drawer->close();
    });
    connect(m_menuButton, &QToolButton::clicked, this, &AdminShell::openDrawer);

    // Counts beside the entries that keep one (the payments waiting at the cashier).
    for (int i = 0; i < m_sections.size(); ++i) {
        if (!m_sections.at(i).watchCount)
            continue;
        // Both sidebars get the count, so it is right in whichever layout is visible, now or after
        // a resize.
        m_sections.at(i).watchCount(this, [this, i](int count) {
            m_sidebar->setBadge(i, count);
            m_drawerSidebar->setBadge(i, count);
        });
    }

    // `m_selected` already is 0, so selectSection(0) would return without building a screen. The
    // sidebars were created with index 0 and need no update.
    showScreen(0);
    applyLayout();
}

bool AdminShell::isDrawerOpen() const
{
    return m_drawer->isOpen();
}

QString AdminShell::topBarTitle() const
{
    return m_title->text();
}

void AdminShell::selectSection(int index)
{
    // With 12 sections, 0 to 11 are accepted; -1 and 12 are ignored.
    if (index < 0 || index >= m_sections.size() || index == m_selected)
        return;
    m_selected = index;
    m_sidebar->setSelectedIndex(index);
    m_drawerSidebar->setSelectedIndex(index);
    showScreen(index);
}

void AdminShell::openDrawer()
{
    if (m_compact)
        m_drawer->open();
}

void AdminShell::showScreen(int index)
{
    if (m_screen) {
        // The old screen may be the sender of the event being handled: let it go at the next turn.
        m_contentLayout->removeWidget(m_screen);
        // Leaving the layout does not hide a widget: it is still a child of the content area and
        // would stay visible until its deletion.
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    // The old screen is deleted only later, so for a moment both exist as children of the content
    // area.
    m_screen = m_sections.at(index).createScreen(m_contentArea);
    m_contentLayout->addWidget(m_screen);
    m_screen->show();
    m_title->setText(m_sections.at(index).label);
}

void AdminShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void AdminShell::applyLayout()
{
    // A width of 979 is compact, 980 is not.
    const bool compact = width() < kCompactBelow;
    m_compact = compact;
    m_sidebar->setVisible(!compact);
    m_topBar->setVisible(compact);
    // A drawer left open while the window grows would otherwise stay over a layout that has its
    // own sidebar.
    if (!compact)
        m_drawer->closeImmediately();
}
