#pragma once

#include <QWidget>

// The page view of the main window, as the search run uses it.
namespace kestrune {

class WebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Starts loading `url` and returns at once.
    virtual void navigate(const QString& url) = 0;
    // The text of the document's body as it stands now, loaded or not, with CR LF line breaks;
    // empty when there is no document or no body.
    virtual QString bodyText() = 0;
};

} // namespace kestrune
