#pragma once

#include "app/tform1.h"
#include "search/webview.h"

#include <QStringList>

#include <functional>

#include <filesystem>

namespace kestrune::test {

// A page view without a web engine: records where it was sent and shows a text set by the test.
class FakeWebView : public WebView {
    Q_OBJECT
public:
    using WebView::WebView;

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

// Main window options for tests: the progress file in `folder`, and a FakeWebView.
inline TForm1::Options fakeViewOptions(const std::filesystem::path& folder)
{
    TForm1::Options options;
    options.progressFile = folder / "kestrune.ini";
    options.createWebView = [](QWidget* parent) { return new FakeWebView(parent); };
    return options;
}

inline FakeWebView* fakeView(const TForm1& form)
{
    return static_cast<FakeWebView*>(form.WebBrowser1);
}

} // namespace kestrune::test
