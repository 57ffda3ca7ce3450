#pragma once

#include "widgets/app_icons.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

class EmptyState;
class QScrollArea;
class ScreenFrame;

// A screen that reads its data, then shows it: the progress indicator first, the read on a later
// turn of the event loop (so that the indicator is painted, and a screen left meanwhile is never
// called back), then the page, the empty state or the error panel. A page read again comes back
// scrolled where the user left it.
//
// A subclass builds its page in load(), through frame(): newPage(), fill pageLayout(), showPage()
// (or frame()->showError(...) with an icon of its own for a page with nothing to show). When load()
// throws, the error panel shows loadErrorTitle() and the error's text.
//
// A read that may take more than a few milliseconds runs off the event loop: load() hands it to the
// database's workers with readThenShow(), and the page is built when its answer comes back. Only the
// answer to the screen's latest load is shown; one that comes after another load has started (another
// filter, a reload) is dropped, and none comes back to a screen that is gone.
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

    // From load() (or from the `show` of an earlier read of the same load, for a load in steps): runs
    // `read` on one of `readers`' workers (the database's DatabaseReaders), then `show(result)` on the
    // loop if this load is still the latest. A failure of either shows the error panel, as a throwing
    // load() does. `read` gets everything it needs by value and touches nothing of the screen.
    template <typename T, typename Readers, typename Read, typename Show>
    void readThenShow(Readers &readers, Read read, Show show)
    {
        const int ticket = awaitRead();
        readers.template read<T>(
            this, std::move(read),
            [this, ticket, show = std::move(show)](T value) { finishRead(ticket, [&] { show(std::move(value)); }); },
            [this, ticket](const std::exception &error) { failRead(ticket, error); });
    }

private:
    void run();
    int awaitRead();
    void finishRead(int ticket, const std::function<void()> &show);
    void failRead(int ticket, const std::exception &error);
    void finish();
    void fail(const std::exception &error);

    ScreenFrame *m_frame;
    int m_generation = 0;
    // The load in progress waits for a read's answer.
    bool m_awaiting = false;
    // Where the page was scrolled when the load in progress began.
    QPointer<const QScrollArea> m_scrollBefore;
    int m_scrolledBefore = 0;
};
