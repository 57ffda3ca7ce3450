#pragma once

#include "widgets/app_icons.h"

#include <QString>

#include <functional>

class QWidget;

// One entry of the administration navigation: its label, its icon and how to build its screen.
struct AdminSection {
    QString label;
    AppIcon icon;
    // Creates the section's screen, parented to the given widget. Called each time the section is opened.
    std::function<QWidget *(QWidget *parent)> createScreen;
};
