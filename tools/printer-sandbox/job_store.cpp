/*
 * Turns the bytes of each finished job into four numbered files in one folder. store() reads the
 * bytes into a PrintedTicket once and derives both texts and the picture from it, so the three
 * always agree. m_count is the only state that changes; it starts at 0 in each new object,
 * whatever the folder already holds.
 */
#include "job_store.h"

#include "common/write_file_bytes.h"
#include "printed_ticket.h"
#include "ticket_image.h"

#include <QBuffer>
#include <QDir>

#include <stdexcept>

JobStore::JobStore(const QString &directory, int paperMillimetres)
    : m_directory(QDir(directory).absolutePath())
    , m_paperMillimetres(paperMillimetres)
{
    if (!QDir().mkpath(m_directory))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(m_directory).toStdString());
}

// Pads the number to four digits: 7 with "png" gives job-0007.png, and 12345 keeps its five
// digits.
QString JobStore::fileName(int number, const QString &suffix)
{
    return QStringLiteral("job-%1.%2").arg(number, 4, 10, QLatin1Char('0')).arg(suffix);
}

int JobStore::store(const QByteArray &bytes)
{
    const int number = m_count + 1;
    const QDir folder(m_directory);
    const PrintedTicket ticket = PrintedTicket::read(bytes, columns());
    writeFileBytes(folder.filePath(fileName(number, QStringLiteral("bin"))), bytes);
    writeFileBytes(folder.filePath(fileName(number, QStringLiteral("txt"))), ticket.text().toUtf8());
    writeFileBytes(folder.filePath(fileName(number, QStringLiteral("marked.txt"))), ticket.markedText().toUtf8());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!TicketImage::render(ticket, dots()).save(&buffer, "PNG"))
        throw std::runtime_error("cannot encode the ticket's picture");
    writeFileBytes(folder.filePath(fileName(number, QStringLiteral("png"))), png);
    // The count moves only after the last write, so a job that throws on the way leaves its number
    // to the next one.
    m_count = number;
    return number;
}
