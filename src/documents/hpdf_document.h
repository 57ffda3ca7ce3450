#pragma once

#include <QByteArray>
#include <QString>

#include <hpdf.h>

// A libharu document with the two standard Helvetica fonts (WinAnsi encoding), which a PDF reader
// supplies itself: nothing is embedded. libharu reports its failures through a handler; the first one
// is kept and raised as std::runtime_error by check() and by bytes().
class HpdfDocument {
public:
    HpdfDocument();
    ~HpdfDocument();
    HpdfDocument(const HpdfDocument &) = delete;
    HpdfDocument &operator=(const HpdfDocument &) = delete;

    HPDF_Doc handle() const { return m_doc; }
    HPDF_Font font(bool bold) const { return bold ? m_bold : m_regular; }

    // Width in points of the text (already in WinAnsi) at the size given.
    qreal textWidth(const QByteArray &winAnsi, qreal size, bool bold) const;
    // Distance from the baseline to the top, and to the bottom (positive), of the font's glyphs, in points.
    qreal ascent(qreal size) const;
    qreal descent(qreal size) const;

    // Raises the first failure libharu reported.
    void check() const;
    // The whole file; raises the first failure.
    QByteArray bytes();

private:
    static void onError(HPDF_STATUS error, HPDF_STATUS detail, void *self);

    HPDF_Doc m_doc = nullptr;
    HPDF_Font m_regular = nullptr;
    HPDF_Font m_bold = nullptr;
    HPDF_STATUS m_error = HPDF_OK;
    HPDF_STATUS m_errorDetail = HPDF_OK;
};
