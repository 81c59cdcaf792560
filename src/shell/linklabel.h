#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrune {

// A link label: its caption drawn bold and underlined, blue at rest, red under the mouse
// pointer; pressing the left button opens its address, after which its rest colour is fuchsia
// for as long as the label lives.
class LinkLabel : public QWidget {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    QColor textColor() const;

    static QColor restColor() { return QColor(0, 0, 255); }
    static QColor hoverColor() { return QColor(255, 0, 0); }
    static QColor pressedColor() { return QColor(255, 0, 255); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToCaption();

    QString m_caption;
    QString m_url;
    bool m_hovered = false;
    bool m_pressedOnce = false;
};

} // namespace kestrune
