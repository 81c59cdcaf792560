/*
 * Answers each request with the next scripted answer, in order, after recording it; an unscripted
 * request fails the test and is refused.
 */
#include "scripteddialogs.h"

#include <gtest/gtest.h>

namespace kestrune::test {

DialogAnswer ScriptedDialogs::respond(const DialogRequest& request)
{
    m_seen.push_back({request.kind, request.caption, request.text, request.value,
        request.file ? *request.file : FileDialogOptions()});
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected box: " << request.caption.toStdString() << ": " << request.text.toStdString();
        return {false, {}, {}};
    }
    DialogAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace kestrune::test
