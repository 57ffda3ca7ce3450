#pragma once

#include "widgets/app_icons.h"

#include <QWidget>

class EmptyState;
class ScreenFrame;

// A screen that reads its data, then shows it: the progress indicator first, the read on a later
// turn of the event loop (so that the indicator is painted, and a screen left meanwhile is never
// called back), then the page, the empty state or the error panel. A page read again comes back
// scrolled where the user left it.
//
// A subclass builds its page in load(), through frame(): newPage(), fill pageLayout(), showPage()
// (or frame()->showError(...) with an icon of its own for a page with nothing to show). When load()
// throws, the error panel shows loadErrorTitle() and the error's text.
class DataScreen : public QWidget {
    Q_OBJECT
public:
    bool isLoading() const;
    ScreenFrame *frame() const { return m_frame; }
    // The error panel after a failed load, else null.
    EmptyState *errorState() const;

Q_SIGNALS:
    // A load has ended, with the page, the empty state or the error panel.
    void loaded();

protected:
    // Starts the first load.
    explicit DataScreen(QWidget *parent = nullptr);

    // Reads the data and shows it; throws when it cannot be read.
    virtual void load() = 0;
    virtual QString loadErrorTitle() const = 0;
    // Forgets the pieces of the page a failed load leaves behind.
    virtual void forgetPage() { }

    // Shows the indicator and loads on a later turn; a newer call supersedes one still waiting.
    void reload();
    // Loads again at once, the page staying in place meanwhile (after a change made on the screen).
    void refresh();

    // A card holding an EmptyState, added to the page: what a list shows when it has nothing.
    EmptyState *addEmptyCard(AppIcon icon, const QString &title, const QString &message);

private:
    void run();

    ScreenFrame *m_frame;
    int m_generation = 0;
};
