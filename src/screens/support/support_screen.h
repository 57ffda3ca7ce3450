#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class SupportInfoCard;

// The "Support" section: whom to contact to report a bug, to ask for the advanced modules or to talk
// to the support team. A static page: every contact value is selectable text, nothing else reacts.
// The e-mail address and the telephone number are fixed when the application is built.
class SupportScreen : public QWidget {
    Q_OBJECT
public:
    explicit SupportScreen(QWidget *parent = nullptr);

    static QString emailAddress();
    static QString phoneNumber();

    QList<SupportInfoCard *> infoCards() const { return m_cards; }

private:
    QList<SupportInfoCard *> m_cards;
};
