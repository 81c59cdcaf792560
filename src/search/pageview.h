#pragma once

#include "search/pageload.h"

#include <QString>
#include <QWidget>

#include <optional>

// The page view of the main window, as the search run uses it.
namespace kestrune {

class PageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Starts loading `url` and returns at once. Every navigation gets a new serial number.
    virtual void navigate(const QString& url) = 0;
    quint64 serial() const { return m_serial; }

    // The text of the document's body as it stands now, loaded or not, with CR LF line breaks;
    // empty when there is no document or no body, and nothing when the page's renderer does not
    // answer. A read may wait for the page's renderer, with the window's events going on
    // meanwhile: isReading() tells such a wait, and readFinished() follows every read.
    std::optional<QString> readText();
    // The same, with an unanswered read as empty.
    QString bodyText() { return readText().value_or(QString()); }
    bool isReading() const { return m_reading; }

    // The text the page had when it finished loading, taken in the same way; empty until then.
    QString textAtLoad() const { return m_textAtLoad; }
    // Whether the view's document is the answer to the last navigation (it may still load).
    virtual bool holdsRequestedDocument() const = 0;

signals:
    void readFinished();
    // A load in the view has ended: the navigation `serial` requested, or one the user made in
    // the view since; `result` is judged against the address last requested.
    void loadEnded(kestrune::PageLoad result, int httpStatus, quint64 serial);

protected:
    virtual std::optional<QString> readBodyText() = 0;
    // A navigation starts: the text of the last load goes.
    void beginNavigation()
    {
        ++m_serial;
        m_textAtLoad.clear();
    }
    void setTextAtLoad(const QString& text) { m_textAtLoad = text; }

private:
    bool m_reading = false;
    quint64 m_serial = 0;
    QString m_textAtLoad;
};

} // namespace kestrune
