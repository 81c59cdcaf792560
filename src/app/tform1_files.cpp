// The main window's file commands: the progress file and the merge of data files.
#include "app/tform1.h"
#include "files/datamerge.h"
#include "files/lineorder.h"
#include "files/progressfile.h"
#include "ui/background.h"
#include "ui/dialogs.h"
#include "ui/qtstrings.h"
#include "ui/tspinedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace kestrune {

std::filesystem::path TForm1::programFolder() const
{
    return m_options.programFolder.empty() ? kestrune::programFolder() : m_options.programFolder;
}

std::filesystem::path TForm1::progressFilePath() const
{
    if (!m_options.progressFile.empty())
        return m_options.progressFile;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return progressFileLocation(programFolder(), toFsPath(config));
}

void TForm1::SaveProgress()
{
    ProgressValues values;
    values.keywordFile = toCp936Bytes(Edit5->text());
    values.keywordPos = m_run.KeywordPos;
    values.dedupe = CheckBox1->isChecked();
    values.interval = SpinEdit1->readValue();
    saveProgress(progressFilePath(), values);
}

void TForm1::LoadProgress()
{
    class Target : public ProgressTarget {
    public:
        explicit Target(TForm1& form)
            : m_form(form)
        {
        }
        void setKeywordFile(const std::string& path) override { m_form.Edit5->setText(fromCp936Bytes(path)); }
        void setKeywordPos(int32_t pos) override { m_form.m_run.KeywordPos = pos; }
        void setDedupe(bool on) override { m_form.CheckBox1->setChecked(on); }
        void setInterval(int32_t seconds) override
        {
            m_form.SpinEdit1->setValue(std::clamp(seconds, m_form.SpinEdit1->minimum(), m_form.SpinEdit1->maximum()));
        }

    private:
        TForm1& m_form;
    };
    Target target(*this);
    loadProgress(progressFilePath(), target);
}

void TForm1::SpeedButton8Click()
{
    SaveProgress();
    Dialogs::message(QStringLiteral("已经保存当前手机号码搜索进程！"));
}

void TForm1::SpeedButton1Click()
{
    // One merge at a time: the button is off while one runs, and a click from code waits too.
    if (m_merge)
        return;
    const QStringList chosen = Dialogs::openFiles(OpenDialog8);
    if (chosen.isEmpty())
        return;
    const QString output = Dialogs::saveFile(SaveDialog8);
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
    SpeedButton1->setEnabled(false);
    const QMetaObject::Connection stopOnExit = connect(this, &TForm1::closed, this, [&progress] { progress.cancel(); });
    const auto endMerge = qScopeGuard([&] {
        disconnect(stopOnExit);
        SpeedButton1->setEnabled(true);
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
                    outcome = mergeDataFiles(inputs, target, order, &progress);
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
