#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// A link and its QR code: the link as selectable text, the code drawn from it and a caption under
// the code. A link too long for a QR code shows a sentence in the code's place, so the rest of the
// page stays usable. The code is drawn again only when the link changes.
class QrLinkView : public QWidget {
    Q_OBJECT
public:
    enum class LinkPlace { AboveCode, BelowCode };
    static constexpr int kCodeSize = 180;

    // `codeName` names the code for assistive technology ("QR code Terrasse").
    QrLinkView(const QString &codeName, LinkPlace place, QWidget *parent = nullptr);

    // Shows the link, after `prefix` in the text, and its QR code.
    void setLink(const QString &link, const QString &prefix = QString());
    void setCaption(const QString &caption);
    // Puts a widget between the link and the code (in adding order); for a link above its code.
    void addBetween(QWidget *widget, Qt::Alignment alignment = {});
    void setSpacing(int spacing);

    QString link() const { return m_encoded; }
    QLabel *linkLabel() const { return m_link; }
    QLabel *codeLabel() const { return m_code; }
    QLabel *captionLabel() const { return m_caption; }

private:
    QVBoxLayout *m_column;
    QLabel *m_link;
    QLabel *m_code;
    QLabel *m_caption;
    QString m_encoded;
    bool m_drawn = false;
};
