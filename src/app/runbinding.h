/*
 * Implements RunHost over the main window, so the search run reaches the controls only through
 * these calls. It holds a reference to the form, is reached by the form as its friend, and must
 * not be used after the form is gone.
 */
#pragma once

#include "search/searchrun.h"

namespace kestrune {

class TForm1;

// Binds the search run to the main window's controls.
class RunBinding : public RunHost {
public:
    explicit RunBinding(TForm1& form)
        : m_form(form)
    {
    }

    std::string localAddress() override;
    void information(std::string_view text) override;
    void message(std::string_view text) override;
    std::optional<std::string> inputBox(
        std::string_view caption, std::string_view prompt, std::string_view value) override;
    void repaint() override;
    void clearResults() override;
    void setPanel(int panel, std::string_view text) override;
    void setCommands(bool start, bool stop, bool import) override;
    void setTimerInterval(int milliseconds) override;
    void setTimerEnabled(bool enabled) override;
    int intervalSeconds() override;
    void navigate(const std::string& url) override;
    std::u16string pageText() override;
    void showPageText(std::u16string_view text) override;
    void extractNumbers() override;
    void saveProgress() override;
    void clickButton1() override;
    void clickBitBtn1() override;

private:
    // Not owned; the form creates this binding in its constructor and passes it to its SearchRun.
    TForm1& m_form;
};

} // namespace kestrune
