#pragma once

#include "search/runstate.h"
#include "search/searchrun.h"
#include "ui/dialogs.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSessionManager;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace kestrune {

class MergeProgress;
class ResultListModel;
struct MergeOutcome;
class ResultListView;
class WindowRunHost;
class AboutBox;
class LenientSpinBox;
class PageView;

// The main window: the tool bar, the result list on the left, the settings row and the page view
// on the right, the status bar, and the tray icon with its menu. Its handlers read the controls,
// call the features and write the controls back; each runs through the guard. Every widget has
// an objectName, by which tests find it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // The progress file; empty for the program's own choice of place (progressFileLocation).
        std::filesystem::path progressFile;
        // The folder that counts as the program's; empty for the running program's own.
        std::filesystem::path programFolder;
        // Makes the page view; empty for the web engine's.
        std::function<PageView*(QWidget* parent)> createPageView;
        // Merges data files, off the GUI thread; empty for mergeDataFiles() in the user's locale.
        std::function<MergeOutcome(const std::vector<std::filesystem::path>& inputs,
            const std::filesystem::path& output, MergeProgress& progress)>
            mergeFiles;
        // The machine's own address for the online check; empty for the host name's address.
        std::function<std::string()> localAddress;
        // How long the run waits for a slow page and at most between tries of a failed one.
        RunWaits runWaits;
    };
    using MergeFiles = decltype(Options::mergeFiles);

    explicit MainWindow(Options options = {});
    ~MainWindow() override;

    // What the session manager offers the exit question when the desktop session ends.
    class SessionEnd {
    public:
        virtual ~SessionEnd() = default;
        virtual bool allowsInteraction() = 0;
        virtual void release() = 0;
        virtual void cancel() = 0;
        virtual bool isPhase2() const = 0;
        virtual void requestPhase2() = 0;
    };
    // The session is ending: the exit question, and "否" refuses the log-off.
    void sessionEnding(SessionEnd& session);

    // Status bar panels 0 to 6.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);

    ResultListModel& results() { return *m_results; }
    RunState& run() { return m_run; }

    // The about box, created by the start-up after this window and destroyed before it.
    void setAboutBox(AboutBox* aboutBox) { m_aboutBox = aboutBox; }

    // Commands of the tool bar and the tray menu.
    void importKeywords();
    void startRun();
    void stopRun();
    void saveResults();
    void saveProgress();
    void mergeDataFiles();
    void openHomePage();
    void showAboutBox();
    void exitProgram();
    void contactMaker();
    void showWindow();
    void hideToTray();

    // The page timer has run out: the run reads the page in the view and goes on.
    void pageTimerFired();
    // Adds the numbers of the run's page lines to the result list.
    void addPageNumbers();

    void loadProgressFile();
    void writeProgressFile();

signals:
    // The close was consented to: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildSettingsRow();
    void buildStatusBar();
    void buildTrayMenu();
    void buildDialogs();
    void bindCommands();
    void buildTrayIcon();
    void bindMinimizeToTray();
    void startUp();
    // True while the tray icon is there to bring a hidden window back.
    bool trayUsable() const;
    void commitDataRequest(QSessionManager& manager);
    // Asks the exit question once; true when the program may end.
    bool consentToClose();
    // Runs `handler` through the guard now or, while the page view waits for a page's text, once
    // the read is over: a box opened inside the read would hold the run until it is answered.
    void afterRead(std::function<void()> handler);
    void runAfterRead();

    friend class WindowRunHost;

    // Where the progress file lives, looked up at each use, inside the handler, so that a failure
    // to find the program's folder is shown and not fatal.
    std::filesystem::path progressFilePath() const;
    std::filesystem::path programFolder() const;

    // Tool bar
    QWidget* m_toolBar = nullptr;
    QToolButton* m_importButton = nullptr;
    QToolButton* m_startButton = nullptr;
    QToolButton* m_stopButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QToolButton* m_saveProgressButton = nullptr;
    QToolButton* m_mergeButton = nullptr;
    QToolButton* m_homePageButton = nullptr;
    QToolButton* m_aboutButton = nullptr;
    QToolButton* m_exitButton = nullptr;

    QStatusBar* m_statusBar = nullptr;
    ResultListView* m_resultView = nullptr;
    QFrame* m_rightPane = nullptr;
    QWidget* m_settingsRow = nullptr;
    QFrame* m_pageFrame = nullptr;
    QLabel* m_intervalLabel = nullptr;
    LenientSpinBox* m_intervalBox = nullptr;
    QCheckBox* m_dedupeBox = nullptr;
    QLabel* m_keywordFileLabel = nullptr;
    QLineEdit* m_keywordFileBox = nullptr;
    PageView* m_pageView = nullptr;
    QTimer* m_pageTimer = nullptr;

    QMenu* m_trayMenu = nullptr;
    QAction* m_showWindowAction = nullptr;
    QAction* m_hideToTrayAction = nullptr;
    QAction* m_contactAction = nullptr;
    QAction* m_homePageAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_exitAction = nullptr;
    // Shown only where the desktop has a notification area.
    QSystemTrayIcon* m_trayIcon = nullptr;

    FileDialogOptions m_importDialog;
    FileDialogOptions m_mergeInputsDialog;
    FileDialogOptions m_mergeOutputDialog;
    FileDialogOptions m_saveResultsDialog;

    Options m_options;
    // The merge in progress, while one runs.
    MergeProgress* m_merge = nullptr;
    ResultListModel* m_results = nullptr;
    RunState m_run;
    std::unique_ptr<WindowRunHost> m_runHost;
    std::unique_ptr<SearchRun> m_search;
    std::vector<std::function<void()>> m_afterRead;
    QLabel* m_panels[7] = {};
    bool m_shownOnce = false;
    bool m_exitConsented = false;
    AboutBox* m_aboutBox = nullptr;
};

} // namespace kestrune
