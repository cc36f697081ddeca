#pragma once

// Reading back what Qt's PDF writer put into a file: its pictures, page contents and page count.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QRegularExpression>

#include <cmath>

namespace pdftest {

// What a PDF file written by Qt holds: its pictures and its page contents, unpacked.
struct PdfContents {
    struct Picture {
        QImage image;
        // Drawn through a mask: its colours count only where the mask lets them through.
        bool masked = false;
    };
    QList<Picture> images;
    QList<QByteArray> contents;
};

inline PdfContents readPdf(const QString &path)
{
    QFile file(path);
    PdfContents found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    const QByteArray pdf = file.readAll();
    static const QRegularExpression streamStart(QStringLiteral("stream\\r?\\n"));
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        const qsizetype objectStart = pdf.lastIndexOf(" obj", at);
        const QByteArray dictionary = pdf.mid(objectStart, at - objectStart);
        qsizetype dataStart = at + 6;
        if (pdf.at(dataStart) == '\r')
            ++dataStart;
        ++dataStart;
        const qsizetype end = pdf.indexOf("endstream", dataStart);
        if (objectStart < 0 || end < 0)
            break;
        const QByteArray data = pdf.mid(dataStart, end - dataStart);
        at = end + 9;
        if (dictionary.contains("/DCTDecode")) {
            found.images.append({QImage::fromData(data, "JPEG"), dictionary.contains("/Mask ")});
            continue;
        }
        QByteArray unpacked = data;
        if (dictionary.contains("/FlateDecode")) {
            // qUncompress wants the size first; it grows its buffer when the guess is short.
            QByteArray sized(4, '\0');
            sized[0] = char(0x01);
            unpacked = qUncompress(sized + data);
        }
        if (dictionary.contains("/Subtype /Image")) {
            static const QRegularExpression width(QStringLiteral("/Width (\\d+)"));
            static const QRegularExpression height(QStringLiteral("/Height (\\d+)"));
            const int w = width.match(QString::fromLatin1(dictionary)).captured(1).toInt();
            const int h = height.match(QString::fromLatin1(dictionary)).captured(1).toInt();
            if (dictionary.contains("/DeviceRGB") && w > 0 && unpacked.size() >= qsizetype(w) * h * 3)
                found.images.append({QImage(reinterpret_cast<const uchar *>(unpacked.constData()), w, h,
                                            w * 3, QImage::Format_RGB888)
                                         .copy(),
                                     dictionary.contains("/Mask ")});
            continue;
        }
        found.contents.append(unpacked);
    }
    return found;
}

// Whether any fill or stroke colour set on the page is the colour (within the file's rounding).
inline bool setsColour(const PdfContents &pdf, QColor colour)
{
    for (const QByteArray &content : pdf.contents) {
        const QList<QByteArray> tokens = content.simplified().split(' ');
        for (qsizetype i = 3; i < tokens.size(); ++i) {
            const QByteArray &op = tokens.at(i);
            if (op != "scn" && op != "SCN" && op != "rg" && op != "RG" && op != "sc" && op != "SC")
                continue;
            bool ok[3] = {};
            const double r = tokens.at(i - 3).toDouble(&ok[0]);
            const double g = tokens.at(i - 2).toDouble(&ok[1]);
            const double b = tokens.at(i - 1).toDouble(&ok[2]);
            if (ok[0] && ok[1] && ok[2] && std::abs(r - colour.redF()) < 0.004 &&
                std::abs(g - colour.greenF()) < 0.004 && std::abs(b - colour.blueF()) < 0.004)
                return true;
        }
    }
    return false;
}

// How many pages the file has.
inline int pageCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

} // namespace pdftest
