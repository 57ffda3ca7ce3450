#pragma once

#include "widgets/app_icons.h"
#include "widgets/theme.h"

#include <QWidget>

class EmptyState;
class LoadingIndicator;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The three faces of a screen that loads its data: a centred progress indicator, an error panel
// (an EmptyState with the error icon) or the content. The content is a vertically scrolling page
// with the screen's margins; setContent replaces the previous one.
class ScreenFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPagePadding = Theme::kSpace8;
    static constexpr int kBlockSpacing = Theme::kSpace6;

    explicit ScreenFrame(QWidget *parent = nullptr);

    void showLoading();
    void showError(const QString &title, const QString &message, AppIcon icon = AppIcon::ErrorOutline);
    // A fresh, empty scrolling page; fill its layout, then call showPage().
    QWidget *newPage();
    QVBoxLayout *pageLayout() const { return m_pageLayout; }
    void showPage();

    bool isLoading() const;
    EmptyState *errorState() const { return m_error; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *page() const { return m_page; }

private:
    void discard();

    QStackedLayout *m_stack;
    QWidget *m_loading;
    LoadingIndicator *m_indicator;
    EmptyState *m_error = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
};
