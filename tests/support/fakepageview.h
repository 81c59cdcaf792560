#pragma once

#include "app/mainwindow.h"
#include "findchild.h"
#include "search/pageview.h"

#include <QStringList>

#include <functional>

#include <filesystem>

namespace kestrune::test {

// A page view without a web engine: records where it was sent and shows a text set by the test.
class FakePageView : public PageView {
    Q_OBJECT
public:
    using PageView::PageView;

    void navigate(const QString& url) override { urls.append(url); }

    QStringList urls;
    QString text;
    // Runs inside every read, as what arrives while a real view waits for its renderer would.
    std::function<void()> duringRead;

protected:
    QString readBodyText() override
    {
        if (duringRead)
            duringRead();
        return text;
    }
};

// An address of the documentation range: the machine counts as online.
inline constexpr const char* OnlineAddress = "192.0.2.7";

// Main window options for tests: the progress file in `folder`, a FakePageView, and a machine
// that is online.
inline MainWindow::Options fakeViewOptions(const std::filesystem::path& folder)
{
    MainWindow::Options options;
    options.progressFile = folder / "kestrune.ini";
    options.localAddress = [] { return std::string(OnlineAddress); };
    options.createPageView = [](QWidget* parent) { return new FakePageView(parent); };
    return options;
}

inline FakePageView* fakeView(const MainWindow& form)
{
    return static_cast<FakePageView*>(child<PageView>(form, "pageView"));
}

} // namespace kestrune::test
