#pragma once

#include "widgets/admin_section.h"

#include <QList>
#include <QWidget>

class QScrollArea;
class SidebarEntryList;

// The navigation column: the product name and its tagline on dark green, then one rounded row per
// section. The selected row stands on an amber highlight that slides to a new row in 200 ms.
class AppSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;

    AppSidebar(const QList<AdminSection> &sections, int selectedIndex, QWidget *parent = nullptr);

    int selectedIndex() const;
    // Moves the highlight (animated) without emitting entrySelected.
    void setSelectedIndex(int index);
    int count() const;
    // The row of an entry, in the sidebar's coordinates (for tests and accessibility).
    QRect entryRect(int index) const;
    // A count shown at the end of an entry (read out as the entry's value); 0 shows none.
    void setBadge(int index, int count);
    int badge(int index) const;
    // Rounds the right-hand corners (the sidebar as a slide-out drawer).
    void setRoundedTrailingEdge(bool rounded);

Q_SIGNALS:
    // A row was tapped (also when it is the selected one; the owner decides what that means).
    void entrySelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarEntryList *m_list;
    QScrollArea *m_scroll;
    bool m_roundedTrailingEdge = false;
};
