/*
 * Makes isReading() true for the whole of a read and emits readFinished() once, when the outermost
 * of any nested reads ends.
 */
#include "search/pageview.h"

#include <QScopeGuard>

#include <utility>

namespace kestrune {

std::optional<QString> PageView::readText()
{
    const bool outer = std::exchange(m_reading, true);
    const auto done = qScopeGuard([this, outer] {
        m_reading = outer;
        if (!outer)
            emit readFinished();
    });
    return readBodyText();
}

} // namespace kestrune
