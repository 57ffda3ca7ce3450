/*
 * Runs a window-modal save dialog inside a coroutine and writes the bytes to the chosen path once
 * it has closed.
 */
#include "documents/save_pdf_dialog.h"

#include "common/write_file_bytes.h"
#include "documents/dialog_closed.h"

#include <QFileDialog>
#include <QPointer>

QCoro::Task<bool> savePdfWithDialog(QWidget *parent, QString title, QString fileName, QByteArray bytes)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, defaultSaveFolder());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->selectFile(fileName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();

    // The dialog may be destroyed with its parent during this wait; the QPointer then reads null,
    // the path stays empty and the result is false.
    const int result = co_await DialogClosed(dialog.data());
    QString path;
    if (dialog) {
        if (result == QDialog::Accepted)
            path = dialog->selectedFiles().value(0);
        dialog->deleteLater();
    }
    if (path.isEmpty())
        co_return false;
    writeFileBytes(path, bytes);
    co_return true;
}
