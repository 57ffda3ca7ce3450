#pragma once

#include <QFrame>

class QVBoxLayout;

// A light beige box with a thin border and rounded corners: the frame of a reminder or a summary
// inside a card. Its content goes into layout().
class NoteBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRadius = 14;

    explicit NoteBox(QWidget *parent = nullptr);

    QVBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};
