/*
 * A bold, underlined link that paints its own caption in a colour picked from its hover and
 * pressed state, and opens its address through the desktop on a left press. fitToCaption sizes the
 * widget to the caption plus 3 pixels on each side and 1 above and below, which is the same margin
 * paintEvent draws at; it runs again whenever the caption or the font changes.
 */
#include "shell/linklabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace kestrune {
namespace {

// The font comes in by value, so the caller's copy is left untouched.
QFont linkFont(QFont font)
{
    font.setBold(true);
    font.setUnderline(true);
    return font;
}

} // namespace

LinkLabel::LinkLabel(QWidget* parent)
    : QWidget(parent)
{
    setFont(linkFont(font()));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    fitToCaption();
}

void LinkLabel::setCaption(const QString& caption)
{
    m_caption = caption;
    fitToCaption();
    update();
}

QColor LinkLabel::textColor() const
{
    // Hover wins over the pressed state: a label already clicked still turns red under the
    // pointer.
    if (m_hovered)
        return hoverColor();
    return m_pressedOnce ? pressedColor() : restColor();
}

void LinkLabel::fitToCaption()
{
    const QFontMetrics metrics(font());
    // A caption 40 pixels wide makes the label 46 pixels wide. With an empty caption, as in the
    // constructor, it is 6 pixels wide.
    setFixedSize(metrics.horizontalAdvance(m_caption) + 6, metrics.height() + 2);
}

void LinkLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The label stays bold and underlined whatever font its parent hands down.
        if (!font().bold() || !font().underline())
            setFont(linkFont(font()));
        fitToCaption();
    }
    QWidget::changeEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor());
    const QFontMetrics metrics(font());
    painter.drawText(3, 1 + metrics.ascent(), m_caption);
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing resets this flag, so the pressed colour stays for the rest of the label's life.
    m_pressedOnce = true;
    update();
    // Whether a browser or mail program took the address is not the link's concern.
    QDesktopServices::openUrl(QUrl(m_url));
    event->accept();
}

} // namespace kestrune
