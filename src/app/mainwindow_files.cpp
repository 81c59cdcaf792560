// The main window's file commands: the progress file and the merge of data files.
#include "app/mainwindow.h"
#include "files/datamerge.h"
#include "files/lineorder.h"
#include "search/progressfile.h"
#include "ui/background.h"
#include "ui/dialogs.h"
#include "ui/lenientspinbox.h"
#include "ui/qtstrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace kestrune {

std::filesystem::path MainWindow::programFolder() const
{
    return m_options.programFolder.empty() ? kestrune::programFolder() : m_options.programFolder;
}

std::filesystem::path MainWindow::progressFilePath() const
{
    if (!m_options.progressFile.empty())
        return m_options.progressFile;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return progressFileLocation(programFolder(), toFsPath(config));
}

void MainWindow::writeProgressFile()
{
    ProgressValues values;
    values.keywordFile = toCp936Bytes(m_keywordFileBox->text());
    values.keywordPos = m_run.keywordPos;
    values.dedupe = m_dedupeBox->isChecked();
    values.interval = m_intervalBox->readValue();
    kestrune::saveProgress(progressFilePath(), values);
}

void MainWindow::loadProgressFile()
{
    class Target : public ProgressTarget {
    public:
        explicit Target(MainWindow& window)
            : m_window(window)
        {
        }
        void setKeywordFile(const std::string& path) override
        {
            m_window.m_keywordFileBox->setText(fromCp936Bytes(path));
        }
        void setKeywordPos(int32_t pos) override { m_window.m_run.keywordPos = pos; }
        void setDedupe(bool on) override { m_window.m_dedupeBox->setChecked(on); }
        void setInterval(int32_t seconds) override
        {
            m_window.m_intervalBox->setValue(
                std::clamp(seconds, m_window.m_intervalBox->minimum(), m_window.m_intervalBox->maximum()));
        }

    private:
        MainWindow& m_window;
    };
    Target target(*this);
    kestrune::loadProgress(progressFilePath(), target);
}

void MainWindow::saveProgress()
{
    writeProgressFile();
    Dialogs::message(QStringLiteral("已经保存当前手机号码搜索进程！"));
}

void MainWindow::mergeDataFiles()
{
    // One merge at a time: the button is off while one runs, and a click from code waits too.
    if (m_merge)
        return;
    const QStringList chosen = Dialogs::openFiles(m_mergeInputsDialog);
    if (chosen.isEmpty())
        return;
    const QString output = Dialogs::saveFile(m_mergeOutputDialog);
    if (output.isEmpty())
        return;
    std::vector<std::filesystem::path> inputs;
    inputs.reserve(size_t(chosen.size()));
    for (const QString& file : chosen)
        inputs.push_back(toFsPath(file));

    // Restored also when the merge fails, before the error box shows.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QString previousStatus = panelText(6);
    const QString working = QStringLiteral("数据正处理中...");
    setPanelText(6, working);
    repaint();

    // The merge runs on a thread of its own, so that the window paints and a search run keeps its
    // pace meanwhile; an exit that the user consents to stops it, and nothing is written.
    MergeProgress progress;
    m_merge = &progress;
    m_mergeButton->setEnabled(false);
    const QMetaObject::Connection stopOnExit
        = connect(this, &MainWindow::closed, this, [&progress] { progress.cancel(); });
    const auto endMerge = qScopeGuard([&] {
        disconnect(stopOnExit);
        m_mergeButton->setEnabled(true);
        m_merge = nullptr;
    });
    const std::filesystem::path target = toFsPath(output);
    MergeOutcome outcome;
    try {
        runInBackground(
            [&] {
                if (m_options.mergeFiles) {
                    outcome = m_options.mergeFiles(inputs, target, progress);
                } else {
                    const LineOrder order(collationLocaleFromEnvironment());
                    outcome = kestrune::mergeDataFiles(inputs, target, order, &progress);
                }
            },
            [&] { setPanelText(6, working + QStringLiteral(" %1%").arg(progress.permille() / 10)); },
            [&] { progress.cancel(); });
    } catch (const MergeCancelled&) {
        setPanelText(6, previousStatus);
        return;
    } catch (...) {
        // Nothing was written: the status says again what it said before.
        setPanelText(6, previousStatus);
        throw;
    }
    setPanelText(6, QStringLiteral("文件合并整理完毕！共计：") + QString::number(outcome.lines));
    // An input that could not be read ended the merge early: what came before it is written.
    if (outcome.inputFailure)
        std::rethrow_exception(outcome.inputFailure);
}

} // namespace kestrune
