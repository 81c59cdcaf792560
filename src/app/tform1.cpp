/*
 * Builds the main window entirely in code: a tool bar strip, a row with the result list and the
 * framed page view, the settings row, a seven-panel status bar, hidden controls, the tray menu and
 * the dialog settings, then binds every command. The constructor ends with FormCreate and the
 * destructor runs FormDestroy, both through the guard. Closing goes through consentToClose, which
 * remembers a yes, so that a window close and a session end ask only once. The hidden buttons are
 * steps clicked from code, and their errors travel back through m_stepError to the caller.
 */
#include "app/tform1.h"

#include "app/runbinding.h"
#include "base/atomicfile.h"
#include "base/constants.h"
#include "files/progressfile.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "search/webbrowser.h"
#include "shell/pictures.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/qtstrings.h"
#include "ui/tspinedit.h"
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

namespace kestrune {

// m_search's initialiser reads m_run and *m_runHost, so both must be constructed before it; the
// class declares them in that order.
TForm1::TForm1(Options options)
    : m_progressFile(options.progressFile.empty() ? defaultProgressFilePath() : options.progressFile)
    , m_mergeFiles(options.mergeFiles)
    , m_runHost(std::make_unique<RunBinding>(*this))
    , m_search(std::make_unique<SearchRun>(m_run, *m_runHost))
{
    setObjectName(QStringLiteral("Form1"));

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

    CoolBar1 = new QWidget(central);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setFixedHeight(30);
    column->addWidget(CoolBar1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    m_results = new ResultListModel(this);
    ListView1 = new ResultListView(central);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_results);
    ListView1->setFixedWidth(161);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListView1->setColumnWidth(175);
    row->addWidget(ListView1);

    Panel10 = etchedFrame(central, QStringLiteral("Panel10"));
    row->addWidget(Panel10, 1);
    auto* inner = new QVBoxLayout(Panel10);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);

    Panel2 = new QWidget(Panel10);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(28);
    inner->addWidget(Panel2);

    Panel11 = etchedFrame(Panel10, QStringLiteral("Panel11"));
    inner->addWidget(Panel11, 1);
    auto* viewBox = new QVBoxLayout(Panel11);
    viewBox->setContentsMargins(0, 0, 0, 0);
    // A caller-supplied factory replaces the default WebBrowser, so another page view can be put
    // in its place.
    WebBrowser1 = options.createWebView ? options.createWebView(Panel11) : new WebBrowser(Panel11);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    viewBox->addWidget(WebBrowser1);

    setCentralWidget(central);

    buildToolBar();
    buildSettingsRow();
    buildStatusBar();
    buildHiddenControls();
    buildTrayMenu();
    buildTrayIcon();
    buildDialogs();
    bindCommands();

    resize(582, 391);
    ListView1->setFocus();

    // Runs last, once every control exists, because it installs the minimise watcher and loads the
    // progress file into the controls; the guard keeps a failure from leaving the constructor.
    guarded([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    guarded([this] { FormDestroy(); });
}

void TForm1::buildToolBar()
{
    // One row of the table per button: the member that receives it, its objectName, caption,
    // tooltip and picture name.
    struct Button {
        QToolButton** target;
        const char* name;
        const char* caption;
        const char* hint;
        const char* picture;
    };
    const Button buttons[] = {
        {&SpeedButton4, "SpeedButton4", "导入", "导入关键字列表", "import"},
        {&SpeedButton2, "SpeedButton2", "搜索", "开始手机搜索", "search"},
        {&SpeedButton3, "SpeedButton3", "终止", "终止手机搜索", "stop"},
        {&SpeedButton5, "SpeedButton5", "保存", "保存搜索结果", "save"},
        {&SpeedButton8, "SpeedButton8", "进程", "保存搜索进程", "progress"},
        {&SpeedButton1, "SpeedButton1", "合并", "合并数据文件", "merge"},
        {&SpeedButton6, "SpeedButton6", "主页", "访问软件主页", "home"},
        {&SpeedButton9, "SpeedButton9", "关于", "关于本软件", "about"},
        {&SpeedButton10, "SpeedButton10", "退出", "退出软件系统", "exit"},
    };
    // Each button is 55 wide and the next starts 56 further on, leaving a 1-pixel gap: the first
    // sits at x 2, the ninth at 2 + 8 × 56 = 450, ending at 505.
    int left = 2;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(CoolBar1);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setIcon(toolButtonIcon(QString::fromLatin1(b.picture)));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        button->setGeometry(left, 2, 55, 23);
        *b.target = button;
        left += 56;
    }
}

// All positions are fixed pixels in Panel2; only Edit5 follows the row's width, through
// eventFilter.
void TForm1::buildSettingsRow()
{
    Label2 = new QLabel(QStringLiteral("搜索间隔[秒]："), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(2, 8, 84, 12);

    SpinEdit1 = new TSpinEdit(Panel2);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 1000);
    SpinEdit1->setSingleStep(1);
    SpinEdit1->setValue(8);
    SpinEdit1->setGeometry(88, 4, 41, 21);

    CheckBox1 = new QCheckBox(QStringLiteral("去重"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setLayoutDirection(Qt::RightToLeft); // the caption stands left of the box
    CheckBox1->setGeometry(136, 6, 41, 17);

    Label1 = new QLabel(QStringLiteral("搜索文件："), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(184, 8, 60, 12);

    Edit5 = new QLineEdit(Panel2);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setReadOnly(true);
    Edit5->setGeometry(248, 4, 168, 20);

    // Edit5 keeps its left edge and its distance to the row's right edge.
    Panel2->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The width is the panel width less the left edge 248 and a margin of 1, never below zero: a
    // 500-wide row gives 251.
    if (watched == Panel2 && event->type() == QEvent::Resize)
        Edit5->setGeometry(248, 4, std::max(0, Panel2->width() - 248 - 1), 20);
    // The event still goes on to the base class, so the resize itself is not swallowed.
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFont(QApplication::font("QStatusBar"));
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);

    // Index i is the panel number that panelText and setPanelText use; the label panels start with
    // their captions and the value panels start empty.
    const QString startTexts[7] = {QStringLiteral("总数："), QString(), QStringLiteral("进程："), QString(),
        QStringLiteral("手机："), QString(), fromUtf8(ContactLine)};
    // The first six panels have fixed widths that alternate 39 and 50; the seventh has no width
    // and takes the remaining space with stretch 1.
    const int widths[6] = {39, 50, 39, 50, 39, 50};
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(startTexts[i], StatusBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 6) {
            panel->setFixedWidth(widths[i]);
            StatusBar1->addWidget(panel);
        } else {
            StatusBar1->addWidget(panel, 1);
        }
        m_panels[i] = panel;
    }
}

// None of these controls is ever shown or takes focus; the search run uses them from code.
void TForm1::buildHiddenControls()
{
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    BitBtn1 = new QPushButton(QStringLiteral("BitBtn1"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton* button : {Button1, BitBtn1}) {
        button->resize(49, 25);
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }

    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFocusPolicy(Qt::NoFocus);
    QPalette red = Memo1->palette();
    red.setColor(QPalette::Base, Qt::red);
    Memo1->setPalette(red);
    Memo1->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 8000 ms matches the spin box's starting value of 8 seconds.
    Timer1->setInterval(8000);
}

void TForm1::buildTrayMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    struct Item {
        QAction** target;
        const char* name;
        const char* caption;
    };
    // A null caption makes a separator, as for N22, whose target then receives the separator
    // action.
    const Item items[] = {
        {&N17, "N17", "显示主程序(&S)"},
        {&N18, "N18", "最小化显示(&M)"},
        {&N19, "N19", "与我们联系(&L)"},
        {&N20, "N20", "访问Ostvel主页(&V)"},
        {&N21, "N21", "关于本软件(&A)"},
        {&N22, "N22", nullptr},
        {&N23, "N23", "退 出(&Exit)"},
    };
    for (const Item& item : items) {
        QAction* action
            = item.caption ? PopupMenu1->addAction(QString::fromUtf8(item.caption)) : PopupMenu1->addSeparator();
        action->setObjectName(QString::fromLatin1(item.name));
        *item.target = action;
    }
    // 显示主程序 starts off.
    N17->setEnabled(false);
}

void TForm1::buildDialogs()
{
    const QString textFilter = QStringLiteral("Text files(*.txt);;All files(*)");
    const QString chineseFilter = QStringLiteral("文本文件(*.txt);;所有文件(*)");

    OpenDialog1.mode = FileDialogOptions::Mode::Open;
    OpenDialog1.title = QStringLiteral("导入关键字列表文件");
    OpenDialog1.filter = textFilter;
    OpenDialog1.defaultSuffix = QStringLiteral("txt");

    OpenDialog8.mode = FileDialogOptions::Mode::OpenMany;
    OpenDialog8.title = QStringLiteral("选择待合并的数据文件");
    OpenDialog8.filter = chineseFilter;
    OpenDialog8.defaultSuffix = QStringLiteral("txt");
    // Only the many-file open requires that the chosen files exist; both save dialogs ask before
    // overwriting.
    OpenDialog8.mustExist = true;

    SaveDialog8.mode = FileDialogOptions::Mode::Save;
    SaveDialog8.title = QStringLiteral("合并后的数据文件保存为");
    SaveDialog8.filter = chineseFilter;
    SaveDialog8.defaultSuffix = QStringLiteral("txt");
    SaveDialog8.confirmOverwrite = true;

    SaveDialog1.mode = FileDialogOptions::Mode::Save;
    SaveDialog1.title = QStringLiteral("搜索结果保存为");
    SaveDialog1.filter = textFilter;
    SaveDialog1.defaultSuffix = QStringLiteral("txt");
    SaveDialog1.confirmOverwrite = true;
}

void TForm1::bindCommands()
{
    // Every handler runs through the guard, so that no failure goes on into the event loop.
    const auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        // Each signal runs the member handler inside guarded, so an exception from a handler does
        // not leave the slot.
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(SpeedButton4, &QToolButton::clicked, &TForm1::SpeedButton4Click);
    bind(SpeedButton2, &QToolButton::clicked, &TForm1::N2Click);
    bind(SpeedButton3, &QToolButton::clicked, &TForm1::N3Click);
    bind(SpeedButton5, &QToolButton::clicked, &TForm1::N5Click);
    bind(SpeedButton8, &QToolButton::clicked, &TForm1::SpeedButton8Click);
    bind(SpeedButton1, &QToolButton::clicked, &TForm1::SpeedButton1Click);
    bind(SpeedButton6, &QToolButton::clicked, &TForm1::N20Click);
    bind(SpeedButton9, &QToolButton::clicked, &TForm1::N15Click);
    bind(SpeedButton10, &QToolButton::clicked, &TForm1::SpeedButton10Click);
    bind(N17, &QAction::triggered, &TForm1::N17Click);
    bind(N18, &QAction::triggered, &TForm1::N18Click);
    bind(N19, &QAction::triggered, &TForm1::N14Click);
    bind(N20, &QAction::triggered, &TForm1::N20Click);
    bind(N21, &QAction::triggered, &TForm1::N15Click);
    bind(N23, &QAction::triggered, &TForm1::N23Click);
    bind(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    // The two run steps are clicked from code; their failures go back to the code that clicked.
    bindStep(Button1, &TForm1::Button1Click);
    bindStep(BitBtn1, &TForm1::BitBtn1Click);

#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::commitDataRequest);
#endif
}

void TForm1::bindStep(QPushButton* button, void (TForm1::*step)())
{
    // These steps bypass the guard: the exception is stored rather than shown, for clickFromCode
    // to rethrow.
    connect(button, &QPushButton::clicked, this, [this, step] {
        try {
            (this->*step)();
        } catch (...) {
            m_stepError = std::current_exception();
        }
    });
}

void TForm1::clickFromCode(QPushButton* button)
{
    // Cleared first so that an error left from an earlier click is not rethrown now.
    m_stepError = nullptr;
    // click() emits clicked synchronously, so the step has finished by the time it returns.
    button->click();
    // exchange also empties m_stepError for the next click.
    if (auto error = std::exchange(m_stepError, nullptr))
        std::rethrow_exception(error);
}

QString TForm1::panelText(int panel) const
{
    // panel must be 0 to 6, the index into m_panels.
    return m_panels[panel]->text();
}

void TForm1::setPanelText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

void TForm1::FormCreate()
{
    m_run.PageLines.clear();
    m_run.KeywordList.clear();
    QPalette tips = QToolTip::palette();
    // QToolTip::setPalette is application-wide: every tooltip gets a green background with black
    // text.
    tips.setColor(QPalette::ToolTipBase, QColor(0, 255, 0));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    bindMinimizeToTray();
    LoadProgress();
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    // CanClose becomes the answer to the yes/no question.
    CanClose = Dialogs::question(QStringLiteral("确认退出Kestrune吗?"));
}

void TForm1::FormDestroy()
{
    m_run.PageLines.clear();
    m_run.KeywordList.clear();
}

// Once the user agrees, later calls return true without asking, so a close during a session end
// does not ask again.
bool TForm1::consentToClose()
{
    if (m_exitConsented)
        return true;
    bool canClose = false;
    // Should FormCloseQuery throw, canClose stays false and the program does not end; the yes is
    // stored only when the question really returned one.
    guarded([this, &canClose] {
        bool answer = true;
        FormCloseQuery(answer);
        canClose = answer;
    });
    m_exitConsented = canClose;
    return canClose;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!consentToClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // closed is emitted only after the close was accepted, so its receivers can rely on the
    // program ending.
    emit closed();
}

void TForm1::commitDataRequest(QSessionManager& manager)
{
    // The session is ending: ask the exit question, and refuse the log-off on "否".
    if (!manager.allowsInteraction())
        return;
    const bool canClose = consentToClose();
    // Interaction is released before the log-off may be cancelled.
    manager.release();
    if (!canClose)
        manager.cancel();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show centres the window, so showing it again after it was hidden to the tray
    // keeps its place.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    centreOnScreen(*this);
}

void TForm1::SpeedButton10Click()
{
    close();
}

void TForm1::N23Click()
{
    close();
}

void TForm1::N5Click()
{
    const QString path = Dialogs::saveFile(SaveDialog1);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The whole list is written as one text through writeFileAtomically.
    writeFileAtomically(toFsPath(path), m_results->list().toText());
}

} // namespace kestrune
