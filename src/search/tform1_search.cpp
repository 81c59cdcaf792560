// The main window's search commands.
#include "app/tform1.h"
#include "search/extract.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"

#include <QCheckBox>

namespace kestrune {

// Reads the run's page lines for numbers behind either of the run's two prefixes by handing them
// to scanLines together with a local sink bound to this form. The sink asks for duplicate checks
// only while CheckBox1 is ticked, and checks for a duplicate against the result list. For each
// number it is given, it appends it to the results, scrolls the list view to the new last row,
// raises the run's FoundCount and shows that count in status panel 5.
void TForm1::ExtractNumbers()
{
    // Adds each accepted number to the list, shows it and counts it.
    class ListSink : public NumberSink {
    public:
        explicit ListSink(TForm1& form)
            : m_form(form)
        {
        }
        bool dedupe() override { return m_form.CheckBox1->isChecked(); }
        bool contains(std::string_view number) override { return m_form.m_results->list().contains(number); }
        void add(std::string_view number) override
        {
            m_form.m_results->append(number);
            m_form.ListView1->scrollTo(m_form.m_results->index(m_form.m_results->rowCount() - 1));
            ++m_form.m_run.FoundCount;
            m_form.setPanelText(5, QString::number(m_form.m_run.FoundCount));
        }

    private:
        TForm1& m_form;
    };
    ListSink sink(*this);
    scanLines(m_run.PageLines, m_run.NumberPrefix1, m_run.NumberPrefix2, sink);
}

} // namespace kestrune
