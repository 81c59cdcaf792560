#pragma once

#include "app/mainwindow.h"
#include "findchild.h"
#include "search/pageview.h"

#include <QStringList>

#include <functional>
#include <optional>

#include <filesystem>

namespace kestrune::test {

// A page view without a web engine: records where it was sent and shows a text set by the test.
class FakePageView : public PageView {
    Q_OBJECT
public:
    using PageView::PageView;

    // Every page comes at once, unless `load` says otherwise.
    void navigate(const QString& url) override
    {
        beginNavigation();
        urls.append(url);
        if (load)
            emit loadEnded(*load, httpStatus, serial());
    }
    bool holdsRequestedDocument() const override { return true; }

    QStringList urls;
    QString text;
    std::optional<PageLoad> load = PageLoad::Came; // nothing: the page is still loading
    int httpStatus = 200;
    // Runs inside every read, as what arrives while a real view waits for its renderer would.
    std::function<void()> duringRead;

protected:
    std::optional<QString> readBodyText() override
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
