#pragma once

#include <QImage>

class PrintedTicket;

// A printed ticket drawn as the paper shows it: one dot per pixel across the printable width (384 dots
// for 58 mm paper, 576 for 80 mm at 203 dpi), characters in cells of 12 x 24 dots (the printers' font A),
// 30 dots a line, double width and height drawn stretched. Cuts and drawer pulses are notes in grey.
class TicketImage {
public:
    static QImage render(const PrintedTicket &ticket, int dots);
};
