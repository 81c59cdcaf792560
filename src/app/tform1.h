#pragma once

#include "search/runstate.h"
#include "ui/dialogs.h"

#include <QMainWindow>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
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
class RunBinding;
class SearchRun;
class TForm2;
class TSpinEdit;
class WebView;

// The main window. Its controls carry the names that the rest of the program and the tests use
// to reach them; each is also the widget's objectName.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // The progress file; empty for the program's own choice of place (progressFileLocation).
        std::filesystem::path progressFile;
        // The folder that counts as the program's; empty for the running program's own.
        std::filesystem::path programFolder;
        // Makes the page view; empty for the web engine's.
        std::function<WebView*(QWidget* parent)> createWebView;
        // Merges data files, off the GUI thread; empty for mergeDataFiles() in the user's locale.
        std::function<MergeOutcome(const std::vector<std::filesystem::path>& inputs,
            const std::filesystem::path& output, MergeProgress& progress)>
            mergeFiles;
    };
    using MergeFiles = decltype(Options::mergeFiles);

    explicit TForm1(Options options = {});
    ~TForm1() override;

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

    // Tool bar
    QWidget* CoolBar1 = nullptr;
    QToolButton* SpeedButton4 = nullptr; // 导入
    QToolButton* SpeedButton2 = nullptr; // 搜索
    QToolButton* SpeedButton3 = nullptr; // 终止
    QToolButton* SpeedButton5 = nullptr; // 保存
    QToolButton* SpeedButton8 = nullptr; // 进程
    QToolButton* SpeedButton1 = nullptr; // 合并
    QToolButton* SpeedButton6 = nullptr; // 主页
    QToolButton* SpeedButton9 = nullptr; // 关于
    QToolButton* SpeedButton10 = nullptr; // 退出

    QStatusBar* StatusBar1 = nullptr;
    ResultListView* ListView1 = nullptr;
    QFrame* Panel10 = nullptr;
    QWidget* Panel2 = nullptr; // the settings row
    QFrame* Panel11 = nullptr;
    QLabel* Label2 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit5 = nullptr;
    WebView* WebBrowser1 = nullptr;

    // Never shown; used from code.
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The tray menu
    QMenu* PopupMenu1 = nullptr;
    QAction* N17 = nullptr;
    QAction* N18 = nullptr;
    QAction* N19 = nullptr;
    QAction* N20 = nullptr;
    QAction* N21 = nullptr;
    QAction* N22 = nullptr;
    QAction* N23 = nullptr;

    // The notification-area icon; shown only where the desktop has a notification area.
    QSystemTrayIcon* antTaskbarIcon1 = nullptr;
    // The about box, created by the start-up after this window and destroyed before it.
    void setAboutBox(TForm2* form2) { m_form2 = form2; }

    FileDialogOptions OpenDialog1;
    FileDialogOptions OpenDialog8;
    FileDialogOptions SaveDialog8;
    FileDialogOptions SaveDialog1;

    // Handlers
    void FormCreate(); // start-up: lists, tooltip colour, minimise to tray, progress file
    void FormCloseQuery(bool& CanClose); // the exit question
    void FormDestroy(); // tear-down: empties the lists
    void N5Click(); // 保存: the result list to a file
    void SpeedButton8Click(); // 进程: saves the progress file now
    void SpeedButton1Click(); // 合并: merges data files
    void SpeedButton10Click(); // 退出 on the tool bar
    void N23Click(); // 退 出 in the tray menu
    void N14Click(); // 与我们联系: the maker's mail address
    void N15Click(); // 关于: the about box
    void N17Click(); // 显示主程序: shows the window again
    void N18Click(); // 最小化显示: hides the window to the tray
    void N20Click(); // 主页: the maker's home page

    // The search run
    void SpeedButton4Click(); // 导入: imports the keyword list
    void N2Click(); // 搜索: starts a run
    void N3Click(); // 终止: stops the run
    void Timer1Timer(); // a page's wait is over: read it and go on
    void Button1Click(); // the next page request, or the finish
    void BitBtn1Click(); // the finish: saves the progress file
    // Number extraction: adds the numbers of PageLines to the result list.
    void ExtractNumbers();

    // Progress file
    void LoadProgress();
    void SaveProgress();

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
    void buildHiddenControls();
    void buildTrayMenu();
    void buildDialogs();
    void bindCommands();
    void buildTrayIcon();
    void bindMinimizeToTray();
    // True while the tray icon is there to bring a hidden window back.
    bool trayUsable() const;
    void commitDataRequest(QSessionManager& manager);
    // Asks the exit question once; true when the program may end.
    bool consentToClose();
    // Runs `handler` through the guard now or, while the page view waits for a page's text, once
    // the read is over: a box opened inside the read would hold the run until it is answered.
    void afterRead(std::function<void()> handler);
    void runAfterRead();
    // Clicks a hidden button from code; an error of its handler comes back out of this call.
    void clickFromCode(QPushButton* button);
    // Binds a hidden button to a step whose errors go back to whoever clicked it.
    void bindStep(QPushButton* button, void (TForm1::*step)());

    friend class RunBinding;

    // Where the progress file lives, looked up at each use, inside the handler, so that a failure
    // to find the program's folder is shown and not fatal.
    std::filesystem::path progressFilePath() const;
    std::filesystem::path programFolder() const;
    Options m_options;
    // The merge in progress, while one runs.
    MergeProgress* m_merge = nullptr;
    ResultListModel* m_results = nullptr;
    RunState m_run;
    std::unique_ptr<RunBinding> m_runHost;
    std::unique_ptr<SearchRun> m_search;
    std::exception_ptr m_stepError;
    std::vector<std::function<void()>> m_afterRead;
    QLabel* m_panels[7] = {};
    bool m_shownOnce = false;
    bool m_exitConsented = false;
    TForm2* m_form2 = nullptr;
};

} // namespace kestrune
