#pragma once

#include <QToolButton>

class QMenu;

// The "more actions" button of a card: a round icon button that opens a menu of named actions.
// Choosing an entry emits its value ("edit", "delete", ...).
class ActionMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit ActionMenuButton(
        QWidget *parent = nullptr, const QString &accessibleText = QStringLiteral("Plus d'actions"));

    QAction *addEntry(const QString &text, const QString &value);
    QMenu *entries() const { return m_menu; }

Q_SIGNALS:
    void chosen(const QString &value);

private:
    QMenu *m_menu;
};
