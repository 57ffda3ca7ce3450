#pragma once

#include <QWidget>

// An otherwise empty page with a centred circular progress indicator.
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
};
