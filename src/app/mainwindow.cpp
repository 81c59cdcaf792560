/*
 * Builds the main window and routes its commands. The constructor lays out the tool bar, the
 * result list, the settings row with the page view, the status bar and the tray menu, then binds
 * every command and runs the start-up through the guard. Tool bar commands and the page timer call
 * their handlers at once through the guard. Tray commands, page-load ends, closes and session ends
 * go through afterRead: while the page view is reading they wait in m_afterRead, and they run when
 * readFinished arrives. Closing asks the exit question at most once until it is consented, then
 * emits closed.
 */
#include "app/mainwindow.h"

#include "app/windowrunhost.h"
#include "base/atomicfile.h"
#include "base/constants.h"
#include "search/pageview.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "search/webenginepageview.h"
#include "shell/pictures.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/lenientspinbox.h"
#include "ui/qtstrings.h"
#include "ui/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace kestrune {

// m_search takes m_run and *m_runHost by reference, so both must exist first; the class declares
// m_options, m_run and m_runHost before m_search, and the initializers run in that order.
MainWindow::MainWindow(Options options)
    : m_options(std::move(options))
    , m_runHost(std::make_unique<WindowRunHost>(*this))
    , m_search(std::make_unique<SearchRun>(m_run, *m_runHost, m_options.runWaits))
{
    setObjectName(QStringLiteral("mainWindow"));

    setWindowTitle(fromUtf8(ApplicationTitle) + QStringLiteral("  —主页: ") + fromUtf8(HomePageAddress)
        + QStringLiteral(" 电话: ") + fromUtf8(TelephoneNumber));
    setWindowIcon(programIcon());
    setFont(songFont(12));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolBar = new QWidget(central);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setFixedHeight(30);
    column->addWidget(m_toolBar);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row gets stretch 1, so it takes all the height left below the 30-pixel tool bar.
    column->addLayout(row, 1);

    m_results = new ResultListModel(this);
    m_resultView = new ResultListView(central);
    m_resultView->setObjectName(QStringLiteral("resultView"));
    m_resultView->setModel(m_results);
    m_resultView->setFixedWidth(161);
    m_resultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_resultView->setColumnWidth(175);
    row->addWidget(m_resultView);

    m_rightPane = etchedFrame(central, QStringLiteral("rightPane"));
    row->addWidget(m_rightPane, 1);
    auto* inner = new QVBoxLayout(m_rightPane);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    m_settingsRow = new QWidget(m_rightPane);
    m_settingsRow->setObjectName(QStringLiteral("settingsRow"));
    m_settingsRow->setFixedHeight(28);
    inner->addWidget(m_settingsRow);

    m_pageFrame = etchedFrame(m_rightPane, QStringLiteral("pageFrame"));
    inner->addWidget(m_pageFrame, 1);
    auto* viewBox = new QVBoxLayout(m_pageFrame);
    viewBox->setContentsMargins(0, 0, 0, 0);
    // A factory given in the options replaces the web engine's view; the frame's layout sizes
    // whichever view is made.
    m_pageView = m_options.createPageView ? m_options.createPageView(m_pageFrame) : new WebEnginePageView(m_pageFrame);
    m_pageView->setObjectName(QStringLiteral("pageView"));
    viewBox->addWidget(m_pageView);
    // Queued, so runAfterRead runs from the event loop after the page view's signal has returned,
    // not inside it.
    connect(m_pageView, &PageView::readFinished, this, &MainWindow::runAfterRead, Qt::QueuedConnection);
    // A load's end that comes during a read is taken up after it, unless a newer navigation has
    // made it stale by then.
    connect(m_pageView, &PageView::loadEnded, this, [this](PageLoad result, int httpStatus, quint64 serial) {
        afterRead([this, result, httpStatus, serial] {
            // The serial was captured when the load ended and is compared with the view's current
            // one when the handler finally runs, which may be after the read.
            if (serial == m_pageView->serial())
                m_search->loadEnded(result, httpStatus);
        });
    });

    setCentralWidget(central);

    m_pageTimer = new QTimer(this);
    m_pageTimer->setObjectName(QStringLiteral("pageTimer"));
    // 8000 ms, the same as the interval box's starting value of 8 seconds.
    m_pageTimer->setInterval(8000);

    buildToolBar();
    buildSettingsRow();
    buildStatusBar();
    buildTrayMenu();
    buildTrayIcon();
    buildDialogs();
    // bindCommands comes last because it connects the buttons, actions and timer that the build
    // steps create; before them those pointers are still null.
    bindCommands();

    // The size is set before the first show, whose centring uses it.
    resize(582, 391);
    m_resultView->setFocus();

    // Through the guard, a failure in the start-up, such as in loading the progress file, is shown
    // instead of leaving the constructor.
    guarded([this] { startUp(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolBar()
{
    // One row of the table per tool button; target is the member that receives the new button.
    struct Button {
        QToolButton** target;
        const char* name;
        const char* caption;
        const char* hint;
        const char* picture;
    };
    const Button buttons[] = {
        {&m_importButton, "importButton", "导入", "导入关键字列表", "import"},
        {&m_startButton, "startButton", "搜索", "开始手机搜索", "search"},
        {&m_stopButton, "stopButton", "终止", "终止手机搜索", "stop"},
        {&m_saveButton, "saveButton", "保存", "保存搜索结果", "save"},
        {&m_saveProgressButton, "saveProgressButton", "进程", "保存搜索进程", "progress"},
        {&m_mergeButton, "mergeButton", "合并", "合并数据文件", "merge"},
        {&m_homePageButton, "homePageButton", "主页", "访问软件主页", "home"},
        {&m_aboutButton, "aboutButton", "关于", "关于本软件", "about"},
        {&m_exitButton, "exitButton", "退出", "退出软件系统", "exit"},
    };
    int left = 2;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(m_toolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setIcon(toolButtonIcon(QString::fromLatin1(b.picture)));
        button->setAutoRaise(true);
        // A click leaves keyboard focus where it was, such as on the result list focused at the
        // end of the constructor.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        // The buttons are placed by hand, 55 wide at steps of 56, so 1 pixel apart: the ninth
        // starts at 2 + 56 × 8 = 450 and ends at 505.
        button->setGeometry(left, 2, 55, 23);
        *b.target = button;
        left += 56;
    }
}

void MainWindow::buildSettingsRow()
{
    m_intervalLabel = new QLabel(QStringLiteral("搜索间隔[秒]："), m_settingsRow);
    m_intervalLabel->setObjectName(QStringLiteral("intervalLabel"));
    m_intervalLabel->setGeometry(2, 8, 84, 12);

    m_intervalBox = new LenientSpinBox(m_settingsRow);
    m_intervalBox->setObjectName(QStringLiteral("intervalBox"));
    // The interval is in whole seconds, from 1 to 1000.
    m_intervalBox->setRange(1, 1000);
    m_intervalBox->setSingleStep(1);
    m_intervalBox->setValue(8);
    m_intervalBox->setGeometry(88, 4, 41, 21);

    m_dedupeBox = new QCheckBox(QStringLiteral("去重"), m_settingsRow);
    m_dedupeBox->setObjectName(QStringLiteral("dedupeBox"));
    m_dedupeBox->setLayoutDirection(Qt::RightToLeft); // the caption stands left of the box
    m_dedupeBox->setGeometry(136, 6, 41, 17);

    m_keywordFileLabel = new QLabel(QStringLiteral("搜索文件："), m_settingsRow);
    m_keywordFileLabel->setObjectName(QStringLiteral("keywordFileLabel"));
    m_keywordFileLabel->setGeometry(184, 8, 60, 12);

    m_keywordFileBox = new QLineEdit(m_settingsRow);
    m_keywordFileBox->setObjectName(QStringLiteral("keywordFileBox"));
    // The box only shows the keyword file's name; the user cannot type into it.
    m_keywordFileBox->setReadOnly(true);
    m_keywordFileBox->setGeometry(248, 4, 168, 20);

    // A screen reader names each box by its label.
    m_intervalLabel->setBuddy(m_intervalBox);
    m_keywordFileLabel->setBuddy(m_keywordFileBox);

    // m_keywordFileBox keeps its left edge and its distance to the row's right edge.
    m_settingsRow->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The width follows the row: a row 600 wide gives 600 − 248 − 1 = 351, and one narrower than
    // 249 gives 0, not a negative width.
    if (watched == m_settingsRow && event->type() == QEvent::Resize)
        m_keywordFileBox->setGeometry(248, 4, std::max(0, m_settingsRow->width() - 248 - 1), 20);
    // The event goes on to the base class, so the row still handles its own resize.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setFont(QApplication::font("QStatusBar"));
    m_statusBar->setSizeGripEnabled(true);
    setStatusBar(m_statusBar);

    // Panels 0, 2 and 4 hold captions and 1, 3 and 5 start empty for their values; panel 6 holds
    // the contact line.
    const QString startTexts[7] = {QStringLiteral("总数："), QString(), QStringLiteral("进程："), QString(),
        QStringLiteral("手机："), QString(), fromUtf8(ContactLine)};
    const int widths[6] = {39, 50, 39, 50, 39, 50};
    // Only the first six panels take a width from the table; the seventh gets stretch 1 and fills
    // the rest of the bar.
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(startTexts[i], m_statusBar);
        panel->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 6) {
            panel->setFixedWidth(widths[i]);
            m_statusBar->addWidget(panel);
        } else {
            m_statusBar->addWidget(panel, 1);
        }
        // panelText and setPanelText index this array with no range check, so callers must pass 0
        // to 6.
        m_panels[i] = panel;
    }
}

void MainWindow::buildTrayMenu()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    struct Item {
        QAction** target;
        const char* name;
        const char* caption;
    };
    const Item items[] = {
        {&m_showWindowAction, "showWindowAction", "显示主程序(&S)"},
        {&m_hideToTrayAction, "hideToTrayAction", "最小化显示(&M)"},
        {&m_contactAction, "contactAction", "与我们联系(&L)"},
        {&m_homePageAction, "homePageAction", "访问Ostvel主页(&V)"},
        {&m_aboutAction, "aboutAction", "关于本软件(&A)"},
        {nullptr, nullptr, nullptr},
        {&m_exitAction, "exitAction", "退 出(&Exit)"},
    };
    for (const Item& item : items) {
        QAction* action
            = item.caption ? m_trayMenu->addAction(QString::fromUtf8(item.caption)) : m_trayMenu->addSeparator();
        if (item.target) {
            action->setObjectName(QString::fromLatin1(item.name));
            *item.target = action;
        }
    }
    // Starts disabled while the window is shown at start-up.
    m_showWindowAction->setEnabled(false);
}

void MainWindow::buildDialogs()
{
    const QString textFilter = QStringLiteral("Text files(*.txt);;All files(*)");
    const QString chineseFilter = QStringLiteral("文本文件(*.txt);;所有文件(*)");

    m_importDialog.mode = FileDialogOptions::Mode::Open;
    m_importDialog.title = QStringLiteral("导入关键字列表文件");
    m_importDialog.filter = textFilter;
    m_importDialog.defaultSuffix = QStringLiteral("txt");

    // Several data files can be picked at once, and each must already exist.
    m_mergeInputsDialog.mode = FileDialogOptions::Mode::OpenMany;
    m_mergeInputsDialog.title = QStringLiteral("选择待合并的数据文件");
    m_mergeInputsDialog.filter = chineseFilter;
    m_mergeInputsDialog.defaultSuffix = QStringLiteral("txt");
    m_mergeInputsDialog.mustExist = true;

    m_mergeOutputDialog.mode = FileDialogOptions::Mode::Save;
    m_mergeOutputDialog.title = QStringLiteral("合并后的数据文件保存为");
    m_mergeOutputDialog.filter = chineseFilter;
    m_mergeOutputDialog.defaultSuffix = QStringLiteral("txt");
    // Like the merge output, saving results asks before overwriting an existing file.
    m_mergeOutputDialog.confirmOverwrite = true;

    m_saveResultsDialog.mode = FileDialogOptions::Mode::Save;
    m_saveResultsDialog.title = QStringLiteral("搜索结果保存为");
    m_saveResultsDialog.filter = textFilter;
    m_saveResultsDialog.defaultSuffix = QStringLiteral("txt");
    m_saveResultsDialog.confirmOverwrite = true;
}

void MainWindow::bindCommands()
{
    // Every handler runs through the guard, so that no failure goes on into the event loop.
    const auto bind = [this](auto* sender, auto signal, void (MainWindow::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(m_importButton, &QToolButton::clicked, &MainWindow::importKeywords);
    bind(m_startButton, &QToolButton::clicked, &MainWindow::startRun);
    bind(m_stopButton, &QToolButton::clicked, &MainWindow::stopRun);
    bind(m_saveButton, &QToolButton::clicked, &MainWindow::saveResults);
    bind(m_saveProgressButton, &QToolButton::clicked, &MainWindow::saveProgress);
    bind(m_mergeButton, &QToolButton::clicked, &MainWindow::mergeDataFiles);
    bind(m_homePageButton, &QToolButton::clicked, &MainWindow::openHomePage);
    bind(m_aboutButton, &QToolButton::clicked, &MainWindow::showAboutBox);
    bind(m_exitButton, &QToolButton::clicked, &MainWindow::exitProgram);
    // The tray's menu may come over D-Bus, which a read does not hold back as it holds the window's
    // input: its commands wait for the read's end.
    const auto bindTray = [this](QAction* action, void (MainWindow::*handler)()) {
        connect(
            action, &QAction::triggered, this, [this, handler] { afterRead([this, handler] { (this->*handler)(); }); });
    };
    bindTray(m_showWindowAction, &MainWindow::showWindow);
    bindTray(m_hideToTrayAction, &MainWindow::hideToTray);
    bindTray(m_contactAction, &MainWindow::contactMaker);
    bindTray(m_homePageAction, &MainWindow::openHomePage);
    bindTray(m_aboutAction, &MainWindow::showAboutBox);
    bindTray(m_exitAction, &MainWindow::exitProgram);
    // The timer's handler runs at once, not after a read, like the tool bar's.
    bind(m_pageTimer, &QTimer::timeout, &MainWindow::pageTimerFired);

#ifndef QT_NO_SESSIONMANAGER
    // Connected directly: the session manager wants its answer before the handler returns.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::commitDataRequest);
#endif
}

QString MainWindow::panelText(int panel) const
{
    return m_panels[panel]->text();
}

void MainWindow::setPanelText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

void MainWindow::startUp()
{
    // QToolTip's palette is application-wide, so every tool tip gets the green background.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(0, 255, 0));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    bindMinimizeToTray();
    loadProgressFile();
}

bool MainWindow::consentToClose()
{
    // Once consented, later closes, such as one deferred past a read or one after a session-end
    // question, end without asking again.
    if (m_exitConsented)
        return true;
    bool canClose = false;
    // Should the question fail inside the guard, canClose stays false and the window stays open.
    guarded([&canClose] { canClose = Dialogs::question(QStringLiteral("确认退出Kestrune吗?")); });
    // A "no" is stored as false, so the next close asks again.
    m_exitConsented = canClose;
    return canClose;
}

void MainWindow::afterRead(std::function<void()> handler)
{
    // Handlers wait in arrival order and run in that order.
    if (m_pageView->isReading())
        m_afterRead.push_back(std::move(handler));
    else
        guarded(handler);
}

void MainWindow::runAfterRead()
{
    if (m_pageView->isReading())
        return; // a later read's end runs them
    // std::exchange empties the list before the loop, so a handler that calls afterRead again adds
    // to a fresh list and no handler runs twice.
    for (auto& handler : std::exchange(m_afterRead, {}))
        guarded(handler);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_pageView->isReading()) {
        // The window manager's close arrives whatever the read holds back: ask after the read.
        event->ignore();
        // The deferred close() comes back through closeEvent, which defers once more if another
        // read has started.
        afterRead([this] { close(); });
        return;
    }
    if (!consentToClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // main connects this, queued, to the application's quit.
    emit closed();
}

void MainWindow::commitDataRequest(QSessionManager& manager)
{
    // Adapts QSessionManager to the SessionEnd interface that the public sessionEnding takes, so
    // that it can also be called with other implementations.
    class Manager : public SessionEnd {
    public:
        explicit Manager(QSessionManager& manager)
            : m_manager(manager)
        {
        }
        bool allowsInteraction() override { return m_manager.allowsInteraction(); }
        void release() override { m_manager.release(); }
        void cancel() override { m_manager.cancel(); }
        bool isPhase2() const override { return m_manager.isPhase2(); }
        void requestPhase2() override { m_manager.requestPhase2(); }

    private:
        QSessionManager& m_manager;
    };
    // The adapter holds a reference and lives only for this call, no longer than the manager it
    // wraps.
    Manager session(manager);
    sessionEnding(session);
}

void MainWindow::sessionEnding(SessionEnd& session)
{
    if (m_pageView->isReading()) {
        // The session manager wants its answer before this handler returns, and the read cannot
        // end before then. In the first phase it can be asked to come back in the second, when
        // the read is long over; should a read be under way again then, the log-off is refused
        // and the question comes after the read ("是" then ends the program).
        if (!session.isPhase2()) {
            session.requestPhase2();
            return;
        }
        session.cancel();
        afterRead([this] { close(); });
        return;
    }
    // Without interaction, nothing is asked and nothing is cancelled, so the session goes on
    // ending.
    if (!session.allowsInteraction())
        return;
    const bool canClose = consentToClose();
    // The interaction is handed back after the question and before any cancel.
    session.release();
    if (!canClose)
        session.cancel();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show centres the window; showing it again after hiding keeps its last
    // position.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    centreOnScreen(*this);
}

void MainWindow::exitProgram()
{
    // Goes through closeEvent, so the deferral during a read and the exit question both apply.
    close();
}

void MainWindow::saveResults()
{
    const QString path = Dialogs::saveFile(m_saveResultsDialog);
    // With an empty path nothing is written.
    if (path.isEmpty())
        return;
    // Any exception from the write reaches the guard that bind wraps around this handler.
    writeFileAtomically(toFsPath(path), m_results->list().toText());
}

} // namespace kestrune
