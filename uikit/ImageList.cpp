// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in pictures of the grids; see ImageList.h. Each is a small drawing on a 16 x 16
// transparent square, chosen to read at a glance in a dense list.
#include "ImageList.h"

#include "core/grid/GridPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ostrel::uikit {
namespace {

using Draw = void (*)(QPainter&);

// Leaves its own pen and brush on the painter, so a caller that adds to the figure must set its
// pen afterwards, as returning() does.
void person(QPainter& p, QColor colour)
{
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
}

void letter(QPainter& p, QColor colour, const QString& text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = p.font();
    // Sized in pixels rather than points, so the letter fits the 16 pixel square whatever the
    // screen's resolution.
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

void firstVisit(QPainter& p) { person(p, QColor(0x2E, 0xA0, 0x43)); }

void idle(QPainter& p)
{
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.5));
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // Both hands start at (8, 8), the centre of the circle, which runs from 1.5 to 14.5 on each
    // axis.
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
}

void returning(QPainter& p)
{
    person(p, QColor(0x2F, 0x6F, 0xD0));
    p.setPen(QPen(Qt::white, 1.5));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 180 *
    // 16 is the upper half of the ellipse. It falls on the body, which starts at y 8.5, and must
    // be drawn after it.
    p.drawArc(QRectF(5, 9.5, 6, 4.5), 0, 180 * 16);
}

void explorer(QPainter& p) { letter(p, QColor(0x1C, 0x6B, 0xC8), QStringLiteral("e")); }
void netscape(QPainter& p) { letter(p, QColor(0x1B, 0x8A, 0x7A), QStringLiteral("N")); }
void opera(QPainter& p) { letter(p, QColor(0xCC, 0x1B, 0x2A), QStringLiteral("O")); }

void spider(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1.2));
    for (int side : {-1, 1})
        for (double y : {5.0, 8.0, 11.0}) {
            // Each leg has two parts that meet at a knee. For side 1 and y 5 the leg runs from (8,
            // 8) to (13, 3.5) and on to (15, 6.5).
            p.drawLine(QPointF(8, 8), QPointF(8 + side * 5, y - 1.5));
            p.drawLine(QPointF(8 + side * 5, y - 1.5), QPointF(8 + side * 7, y + 1.5));
        }
    p.setBrush(QColor(0x30, 0x30, 0x30));
    // Comes after the legs to cover the point where they meet.
    p.drawEllipse(QRectF(5, 4, 6, 8));
}

void errorStatus(QPainter& p)
{
    QPainterPath triangle;
    triangle.moveTo(8, 1);
    triangle.lineTo(15, 14.5);
    triangle.lineTo(1, 14.5);
    triangle.closeSubpath();
    p.setPen(QColor(0xA0, 0x10, 0x10));
    p.setBrush(QColor(0xE8, 0x30, 0x30));
    p.drawPath(triangle);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
    // A point is as large as the pen is wide, so the 2 pixel pen set for the stroke also gives the
    // dot its size.
    p.drawPoint(QPointF(8, 12.2));
}

void friendly(QPainter& p)
{
    QPainterPath star;
    // Ten corners, 36 degrees apart, alternate between radius 7 and 3. The first lies at -90
    // degrees, which is straight up because y grows downwards: (8, 1.5). Corner 5 is an inner one
    // at 90 degrees: (8, 11.5).
    for (int i = 0; i < 10; ++i) {
        double radius = i % 2 ? 3.0 : 7.0;
        double angle = (-90 + i * 36) * 3.14159265 / 180;
        QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
        i ? star.lineTo(point) : star.moveTo(point);
    }
    star.closeSubpath();
    p.setPen(QColor(0xB0, 0x80, 0x00));
    p.setBrush(QColor(0xFF, 0xC8, 0x20));
    p.drawPath(star);
}

void group(QPainter& p)
{
    p.setPen(QColor(0x55, 0x22, 0x88));
    p.setBrush(QColor(0x9B, 0x59, 0xD0));
    p.drawEllipse(QRectF(0.5, 3, 8, 8));
    p.setBrush(QColor(0xC3, 0x9B, 0xE8));
    // Overlaps the first circle between x 7 and 8.5; being drawn second, it appears in front.
    p.drawEllipse(QRectF(7, 6, 8, 8));
}

void hacker(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(QColor(0xFF, 0x30, 0x30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
}

struct Picture {
    int index;
    Draw draw;
};

// Each entry carries its own number, so the order here does not matter. A new picture needs a
// drawing function and an entry, since builtIn() adds just what is listed.
const Picture PICTURES[] = {
    {core::PICTURE_FIRST_VISIT, firstVisit},
    {core::PICTURE_IDLE, idle},
    {core::PICTURE_RETURNING, returning},
    {core::PICTURE_EXPLORER, explorer},
    {core::PICTURE_NETSCAPE, netscape},
    {core::PICTURE_SPIDER, spider},
    {core::PICTURE_ERROR_STATUS, errorStatus},
    {core::PICTURE_FRIENDLY, friendly},
    {core::PICTURE_OPERA, opera},
    {core::PICTURE_GROUP, group},
    {core::PICTURE_HACKER, hacker},
};

// Each picture gets a fresh painter, so pens, brushes and fonts set by one drawing cannot leak
// into the next. The drawings use fixed coordinates on a 16 x 16 square and are not scaled, so a
// different PICTURE_SIZE would not resize them.
QPixmap drawn(Draw draw)
{
    QImage image(ImageList::PICTURE_SIZE, ImageList::PICTURE_SIZE, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter has to finish with the image before it is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace

// Builds pixmaps, which Qt allows only once the QGuiApplication exists, so this must not run
// during static initialisation.
ImageList ImageList::builtIn()
{
    ImageList list;
    for (const Picture& picture : PICTURES)
        list.set(picture.index, drawn(picture.draw));
    return list;
}

// An unknown number gives a null pixmap rather than an error; icon() relies on that and returns a
// null icon in turn.
QPixmap ImageList::pixmap(int index) const
{
    auto it = m_pictures.find(index);
    return it == m_pictures.end() ? QPixmap() : it->second;
}

QIcon ImageList::icon(int index) const
{
    QPixmap picture = pixmap(index);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

}  // namespace ostrel::uikit
