// The main window's file commands: the progress file.
#include "app/dialogs.h"
#include "app/qtstrings.h"
#include "app/tform1.h"
#include "app/tspinedit.h"
#include "files/progressfile.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

namespace kestrune {

// Collects the keyword file (as code page 936 bytes), the position, the dedupe checkbox and the
// interval, and writes them to m_progressFile.
void TForm1::SaveProgress()
{
    ProgressValues values;
    values.keywordFile = toCp936Bytes(Edit5->text());
    values.keywordPos = m_run.KeywordPos;
    values.dedupe = CheckBox1->isChecked();
    values.interval = SpinEdit1->readValue();
    saveProgress(m_progressFile, values);
}

void TForm1::LoadProgress()
{
    // Routes each value that loadProgress reads back into the form's widgets and run state.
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
            // Keeps a stored interval inside the spin box's range; with a range of 1 to 60, a
            // saved 0 shows as 1.
            m_form.SpinEdit1->setValue(std::clamp(seconds, m_form.SpinEdit1->minimum(), m_form.SpinEdit1->maximum()));
        }

    private:
        TForm1& m_form;
    };
    Target target(*this);
    loadProgress(m_progressFile, target);
}

void TForm1::SpeedButton8Click()
{
    // The confirmation appears only after saving returns; if saving throws, no message is shown.
    SaveProgress();
    Dialogs::message(QStringLiteral("已经保存当前手机号码搜索进程！"));
}

} // namespace kestrune
