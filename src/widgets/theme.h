#pragma once

#include <QColor>
#include <QFont>

class QApplication;

// The application's light colour scheme, derived from one seed colour, and its type scale.
// Every widget takes its colours from here so that the whole window speaks one visual language.
class Theme {
public:
    static constexpr QRgb kSeed = 0xFF2C6E49;
    static constexpr QRgb kPageBackground = 0xFFF4F1EA;
    static constexpr int kCardRadius = 20;
    static constexpr int kAnimationMs = 200;
    static constexpr const char *kFontFamily = "Manrope";

    // Scheme roles.
    static QColor primary();
    static QColor onPrimary();
    static QColor primaryContainer();
    static QColor onPrimaryContainer();
    static QColor secondaryContainer();
    static QColor onSecondaryContainer();
    static QColor background();
    static QColor surface();
    static QColor surfaceContainer();
    static QColor surfaceContainerHigh();
    static QColor onSurface();
    static QColor onSurfaceVariant(); // the muted text colour
    static QColor outline();
    static QColor outlineVariant();
    static QColor error();
    static QColor onError();
    static QColor errorContainer();
    static QColor onErrorContainer();

    // The navigation sidebar and its highlight.
    static QColor sidebar();
    static QColor sidebarAccent(); // pale green of the tagline
    static QColor amber();
    static QColor onAmber();

    // Manrope at a pixel size (logical pixels) and weight.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

    // The application stylesheet (buttons, fields, lists, scroll bars, tool tips...).
    static QString styleSheet();
};

// Sets the style, palette, Manrope font and stylesheet of the whole application. Called once at start.
void applyTheme(QApplication &application);
