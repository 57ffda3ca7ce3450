#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

class QWidget;

// Asks where to save a PDF (the platform's save dialog, window-modal, in the default save folder with
// `fileName` proposed) and writes `bytes` there. False when the manager cancelled; raises when the file
// cannot be written.
QCoro::Task<bool> savePdfWithDialog(QWidget *parent, QString title, QString fileName, QByteArray bytes);
