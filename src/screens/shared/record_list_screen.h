#pragma once

#include "widgets/action_menu_button.h"
#include "widgets/app_icons.h"
#include "widgets/card_grid.h"
#include "widgets/confirm_dialog.h"
#include "widgets/data_screen.h"
#include "widgets/header_card.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/theme.h"

#include <QList>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

// What tells one list of records from another: its head, its empty state and its messages.
struct RecordListTexts {
    QString title;
    QString subtitle;
    QString createLabel; // the button that opens the form of a new record
    AppIcon emptyIcon;
    QString emptyTitle;
    QString emptyMessage;
    QString loadError;
    QString deleteTitle;
    QString deleteQuestion; // "%1" stands for the record's name
    QString created;
    QString updated;
    QString deleted;
};

// How the cards stand: one under the other, or in a grid when `maxCardWidth` is set.
struct RecordListLayout {
    int cardSpacing = Theme::kSpace4;
    int gapBelowHeader = Theme::kSpace2;
    int maxCardWidth = 0;
    qreal cardRatio = 1.0;
};

// A section listing records of one kind (categories, tables...), one card each with a menu to edit
// or delete it, and a button to create one. Creating and editing go through the record's form
// dialog (a FormDialog built as `Dialog(isNew, start, parent)`, read through formData()), which saves
// before it closes: a refused save stays in the dialog, its text shown there and every field as typed.
// Deleting asks first. Every change that succeeds redraws the list in place and says so in the window's
// message bar; a refused deletion shows there too and changes nothing on the page.
template <typename Record, typename Dialog> class RecordListScreen : public DataScreen {
public:
    using FormData = decltype(std::declval<const Dialog &>().formData());

    // The cards of the records shown, in their order.
    QList<QWidget *> cards() const { return m_cards; }
    // The grid holding the cards, when they stand in one and there is at least one.
    CardGrid *grid() const { return m_grid; }

protected:
    RecordListScreen(RecordListTexts texts, RecordListLayout layout, QWidget *parent)
        : DataScreen(parent)
        , m_texts(std::move(texts))
        , m_layout(layout)
    {
    }

    virtual QList<Record> readRecords() = 0;
    // A record's card, holding the menu made by actionMenu().
    virtual QWidget *recordCard(const Record &record, QWidget *parent) = 0;
    // What the form starts from: the record's values, or a new record's when there is none.
    virtual FormData formStart(const std::optional<Record> &record) const = 0;
    // Writes the form; throws to refuse.
    virtual void store(std::optional<qint64> id, const FormData &data) = 0;
    // Deletes the record; throws to refuse.
    virtual void erase(qint64 id) = 0;

    // The "Modifier" / "Supprimer" menu of a record's card.
    ActionMenuButton *actionMenu(const Record &record, QWidget *card)
    {
        auto *menu = new ActionMenuButton(card);
        menu->addEntry(QStringLiteral("Modifier"), QStringLiteral("edit"));
        menu->addEntry(QStringLiteral("Supprimer"), QStringLiteral("delete"));
        QObject::connect(menu, &ActionMenuButton::chosen, this, [this, record](const QString &value) {
            if (value == QLatin1String("edit"))
                openForm(record);
            else if (value == QLatin1String("delete"))
                confirmDeletion(record);
        });
        return menu;
    }

private:
    QString loadErrorTitle() const override { return m_texts.loadError; }

    void forgetPage() override
    {
        m_cards.clear();
        m_grid = nullptr;
    }

    void load() override
    {
        const QList<Record> records = readRecords();
        QWidget *page = frame()->newPage();
        QVBoxLayout *column = frame()->pageLayout();
        column->setContentsMargins(Theme::kSpace6, Theme::kSpace6, Theme::kSpace6, Theme::kSpace6);
        column->setSpacing(m_layout.cardSpacing);

        auto *header = new HeaderCard(m_texts.title, m_texts.subtitle, page);
        auto *create = new QPushButton(AppIcons::icon(AppIcon::Add, Theme::onPrimary()), m_texts.createLabel);
        create->setCursor(Qt::PointingHandCursor);
        QObject::connect(create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
        header->addAction(create);
        column->addWidget(header);
        column->addSpacing(m_layout.gapBelowHeader);

        forgetPage();
        if (records.isEmpty()) {
            addEmptyCard(m_texts.emptyIcon, m_texts.emptyTitle, m_texts.emptyMessage);
        } else if (m_layout.maxCardWidth > 0) {
            m_grid = new CardGrid(m_layout.maxCardWidth, m_layout.cardRatio, m_layout.cardSpacing, page);
            for (const Record &record : records)
                m_grid->addCard(recordCard(record, m_grid));
            m_cards = m_grid->cards();
            column->addWidget(m_grid);
        } else {
            for (const Record &record : records) {
                m_cards.append(recordCard(record, page));
                column->addWidget(m_cards.last());
            }
        }
        column->addStretch(1);
        frame()->showPage();
    }

    void openForm(const std::optional<Record> &record)
    {
        auto *dialog = new Dialog(!record, formStart(record), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const std::optional<qint64> id = record ? record->id : std::nullopt;
        dialog->setSaver([this, dialog, id] { store(id, dialog->formData()); });
        QObject::connect(dialog, &QDialog::accepted, this, [this, id] {
            refresh();
            MessageBar::showSuccess(this, id ? m_texts.updated : m_texts.created);
        });
        dialog->open();
    }

    void confirmDeletion(const Record &record)
    {
        if (!record.id)
            return;
        const qint64 id = *record.id;
        ConfirmDialog::ask(
            this, m_texts.deleteTitle, m_texts.deleteQuestion.arg(record.name), QStringLiteral("Supprimer"),
            [this, id] { apply([this, id] { erase(id); }, m_texts.deleted); }, true);
    }

    template <typename Change> void apply(Change change, const QString &done)
    {
        try {
            change();
        } catch (const std::exception &error) {
            MessageBar::showError(this, error);
            return;
        }
        refresh();
        MessageBar::showSuccess(this, done);
    }

    RecordListTexts m_texts;
    RecordListLayout m_layout;
    QList<QWidget *> m_cards;
    CardGrid *m_grid = nullptr;
};
