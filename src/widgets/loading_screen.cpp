/*
 * Centres one LoadingIndicator in a single-cell grid; the indicator starts and stops itself with
 * the page's visibility.
 */
#include "widgets/loading_screen.h"

#include "widgets/loading_indicator.h"

#include <QGridLayout>

LoadingScreen::LoadingScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingScreen"));
    auto *layout = new QGridLayout(this);
    layout->addWidget(new LoadingIndicator(40), 0, 0, Qt::AlignCenter);
}
