#pragma once

#include <QWebEnginePage>

namespace kestrune {

// The page of the web view. Result pages come over plain HTTP from whoever answers, and the run
// reads them unattended, so a page gets nothing that would stop the run or reach past the view:
// its script boxes are answered as if dismissed at once, the leave-page question always lets the
// next page come, and pop-up windows, downloads, full-screen, permissions, outside programs for
// unknown link schemes and file choosers are all refused. A person can still look at the page,
// scroll it and click in it.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Past this many characters of document text the page stops loading: far beyond what a read
    // takes (PageTextLimit), so that a huge page costs the renderer a bounded amount and is still
    // read up to the limit.
    static constexpr int DocumentTextLimit = 4'000'000;

    WebPage(QWebEngineProfile* profile, QObject* parent);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(
        const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;
};

} // namespace kestrune
