/*
 * Writes the benchmark book as a PDF through PdfWriter, one 612 by 792 point page at a time, with
 * one pseudo-random sequence choosing every word, position, size and colour.
 */
#pragma once

#include "pdfwriter.h"

#include <QString>
#include <QStringList>

// A book of dense text and vector shapes for the reader's benchmarks: each
// page has a chapter line, 48 lines of words (among them "lorem" often) and
// 40 filled or stroked shapes. The same book for the same page count.
inline bool writeBook(const QString& path, int pages)
{
    static const QStringList words{"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                                   "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                                   "magna", "aliqua", "Tamarindhall", "Veltranor", "reader", "page", "render"};
    PdfWriter writer;
    if (!writer.open(path))
        return false;
    // A fixed seed and a linear congruential step, wrapping modulo 2^32 in quint32, give the same
    // sequence on every call; the shift drops the low bits, which repeat with short periods.
    quint32 state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int page = 0; page < pages; ++page) {
        writer.beginPage(612, 792);
        writer.drawText(72, 740, 18, QStringLiteral("Chapter %1").arg(page + 1));
        for (int line = 0; line < 48; ++line) {
            QString text;
            // Words are added until the line reaches 95 characters, so a line can overrun by one
            // word and its space.
            while (text.size() < 95)
                text += words.at(next() % words.size()) + ' ';
            writer.drawText(72, 712 - line * 13, 10, text);
        }
        for (int shape = 0; shape < 40; ++shape) {
            const double x = next() % 560;
            const double y = next() % 740;
            // The braced list evaluates left to right, so the three colour draws always come
            // before the size draws and the sequence stays fixed.
            const PdfWriter::Rgb colour{(next() % 256) / 255.0, (next() % 256) / 255.0, (next() % 256) / 255.0};
            // The 40 shapes cycle through four kinds, ten of each per page.
            switch (shape % 4) {
            case 0:
                writer.fillRect(QRectF(x, y, 10 + next() % 60, 10 + next() % 60), colour);
                break;
            case 1:
                writer.fillEllipse(QRectF(x, y, 10 + next() % 80, 10 + next() % 80), colour);
                break;
            case 2:
                writer.fillPolygon({{x, y}, {x + 40, y + 5}, {x + 20, y + 45}, {x - 5, y + 30}}, colour);
                break;
            default:
                writer.strokeLine({x, y}, {x + 100, y + next() % 50}, 0.5 + (next() % 30) / 10.0, colour);
                break;
            }
        }
        writer.endPage();
    }
    return writer.finish();
}
