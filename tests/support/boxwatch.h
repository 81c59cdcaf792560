#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace kestrune::test {

// Notes and closes every window other than the main one that stays open for a while: should a
// page open a box, the test fails instead of waiting on it for ever.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(QWidget& main)
        : m_main(main)
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatch::look);
        m_timer.start(100);
    }
    QStringList take() { return std::exchange(m_boxes, {}); }

private:
    void look()
    {
        QList<QPointer<QWidget>> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != &m_main && widget->isVisible())
                open.append(widget);
        }
        for (const QPointer<QWidget>& widget : open) {
            if (!m_open.contains(widget))
                continue;
            m_boxes.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->windowTitle());
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
            else
                widget->close();
        }
        m_open = open;
    }

    QWidget& m_main;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_open;
    QStringList m_boxes;
};

} // namespace kestrune::test
