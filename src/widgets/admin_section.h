#pragma once

#include "widgets/app_icons.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

// One entry of the administration navigation: its label, its icon and how to build its screen.
struct AdminSection {
    QString label;
    AppIcon icon;
    // Creates the section's screen, parented to the given widget. Called each time the section is opened.
    std::function<QWidget *(QWidget *parent)> createScreen;
    // When set, keeps a count shown beside the entry: it is given an owner for what it creates and the
    // function to call with each new count (for as long as the owner lives).
    std::function<void(QObject *owner, std::function<void(int)> showCount)> watchCount = {};
};
