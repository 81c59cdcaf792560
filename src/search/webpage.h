#pragma once

#include <QWebEnginePage>

#include <cstdint>

class QTimer;

namespace kestrune {

// The page of the web view. Result pages come over plain HTTP from whoever answers, and the run
// reads them unattended, so a page gets nothing that would stop the run or reach past the view:
// its script boxes are answered as if dismissed at once, the leave-page question always lets the
// next page come, and pop-up windows, downloads, full-screen, permissions, outside programs for
// unknown link schemes and file choosers are all refused; a page that would take more memory
// than any result page is stopped, and past a second limit its renderer is ended. A person can
// still look at the page, scroll it and click in it.
class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // A page stops loading once its renderer holds this much memory: several times what a result
    // page takes, and past what a read takes, so that only a page made huge is cut short, and it
    // is still read up to the limit.
    static constexpr uint64_t LoadMemoryLimit = 384u << 20;
    // A renderer that grows past this all the same (the text may arrive faster than the renderer
    // takes it in, and a stop waits for it) is ended: the page is lost, the next gets a fresh one.
    static constexpr uint64_t RendererMemoryLimit = 768u << 20;
    // How often the renderer's memory is looked at.
    static constexpr int MemoryWatchMs = 100;

    WebPage(QWebEngineProfile* profile, QObject* parent);

    // Ends the page's renderer at once, if it is one of the program's own processes; true when
    // one was ended. The page then holds no document until the next navigation.
    bool endRenderer();
    // Whether the renderer holds more than a page may load.
    bool rendererOverLoadLimit() const;
    // Lower limits, for tests.
    void setMemoryLimits(uint64_t load, uint64_t renderer);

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

private:
    void watchMemory();

    QTimer* m_memoryWatch = nullptr;
    uint64_t m_loadMemoryLimit = LoadMemoryLimit;
    uint64_t m_rendererMemoryLimit = RendererMemoryLimit;
};

} // namespace kestrune
