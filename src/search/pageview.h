#pragma once

#include <QWidget>

// The page view of the main window, as the search run uses it.
namespace kestrune {

class PageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Starts loading `url` and returns at once.
    virtual void navigate(const QString& url) = 0;
    // The text of the document's body as it stands now, loaded or not, with CR LF line breaks;
    // empty when there is no document or no body. A read may wait for the page's renderer, with
    // the window's events going on meanwhile: isReading() tells such a wait, and readFinished()
    // follows every read.
    QString bodyText();
    bool isReading() const { return m_reading; }

signals:
    void readFinished();

protected:
    virtual QString readBodyText() = 0;

private:
    bool m_reading = false;
};

} // namespace kestrune
