/*
 * Wraps a libharu document so that failures arriving through its C callback become C++ exceptions.
 * A drawing call on handle() only records its failure, which stays pending until the next check().
 * bytes() ends the work: it saves the document into libharu's memory stream and copies that out.
 */
#include "documents/hpdf_document.h"

#include <stdexcept>

HpdfDocument::HpdfDocument()
    : m_doc(HPDF_New(&HpdfDocument::onError, this))
{
    if (!m_doc)
        throw std::runtime_error("PDF: libharu could not create a document");
    HPDF_SetCompressionMode(m_doc, HPDF_COMP_ALL);
    m_regular = HPDF_GetFont(m_doc, "Helvetica", "WinAnsiEncoding");
    m_bold = HPDF_GetFont(m_doc, "Helvetica-Bold", "WinAnsiEncoding");
    check();
}

HpdfDocument::~HpdfDocument()
{
    HPDF_Free(m_doc);
}

void HpdfDocument::onError(HPDF_STATUS error, HPDF_STATUS detail, void *self)
{
    auto *document = static_cast<HpdfDocument *>(self);
    // Later errors are often consequences of the first, so only the first is kept.
    if (document->m_error == HPDF_OK) {
        document->m_error = error;
        document->m_errorDetail = detail;
    }
}

void HpdfDocument::check() const
{
    if (m_error != HPDF_OK)
        throw std::runtime_error(QStringLiteral("PDF: libharu error 0x%1 (detail %2)")
                                     .arg(uint(m_error), 4, 16, QLatin1Char('0'))
                                     .arg(uint(m_errorDetail))
                                     .toStdString());
}

qreal HpdfDocument::textWidth(const QByteArray &winAnsi, qreal size, bool bold) const
{
    // Font units are thousandths of the size: 5000 units at size 12 are 60 points.
    const HPDF_TextWidth width = HPDF_Font_TextWidth(
        font(bold), reinterpret_cast<const HPDF_BYTE *>(winAnsi.constData()), HPDF_UINT(winAnsi.size()));
    return width.width * size / 1000.0;
}

qreal HpdfDocument::ascent(qreal size) const
{
    return HPDF_Font_GetAscent(m_regular) * size / 1000.0;
}

qreal HpdfDocument::descent(qreal size) const
{
    // libharu gives the descent as a negative number.
    return -HPDF_Font_GetDescent(m_regular) * size / 1000.0;
}

QByteArray HpdfDocument::bytes()
{
    check();
    HPDF_SaveToStream(m_doc);
    check();
    QByteArray bytes;
    bytes.resize(qsizetype(HPDF_GetStreamSize(m_doc)));
    // size passes the buffer's capacity in and comes back as the number of bytes copied, hence the
    // truncate below.
    HPDF_UINT32 size = HPDF_UINT32(bytes.size());
    HPDF_ResetStream(m_doc);
    HPDF_ReadFromStream(m_doc, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size);
    // The read reports end-of-stream once everything was copied: not a failure.
    if (m_error == HPDF_STREAM_EOF) {
        m_error = HPDF_OK;
        HPDF_ResetError(m_doc);
    }
    check();
    bytes.truncate(size);
    return bytes;
}
