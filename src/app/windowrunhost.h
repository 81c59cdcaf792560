/*
 * Declares the RunHost that lets the search run act on a MainWindow, holding nothing but a
 * reference to that window.
 */
#pragma once

#include "search/searchrun.h"

namespace kestrune {

class MainWindow;

// The search run's outside: the main window's boxes, panels, result list, page timer, page view
// and progress file.
class WindowRunHost : public RunHost {
public:
    // The reference cannot be rebound, so one host serves one window for its whole life.
    explicit WindowRunHost(MainWindow& window)
        : m_window(window)
    {
    }

    std::string localAddress() override;
    void information(std::string_view text) override;
    void message(std::string_view text) override;
    std::optional<std::string> inputBox(
        std::string_view caption, std::string_view prompt, std::string_view value) override;
    void repaint() override;
    void setPanel(int panel, std::string_view text) override;
    void setCommands(bool start, bool stop, bool import) override;
    void clearResults() override;
    void addPageNumbers() override;
    void setTimerInterval(int milliseconds) override;
    void setTimerEnabled(bool enabled) override;
    int intervalSeconds() override;
    void navigate(const std::string& url) override;
    std::optional<std::u16string> pageText() override;
    std::u16string pageTextAtLoad() override;
    bool holdsRequestedPage() override;
    void saveProgress() override;
    void showRunStatus(std::string_view text) override;
    void alertUser(std::string_view text) override;

private:
    // Not owned: the window must outlive this host, which reaches it only through this reference.
    MainWindow& m_window;
};

} // namespace kestrune
