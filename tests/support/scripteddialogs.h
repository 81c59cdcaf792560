#pragma once

#include "ui/dialogs.h"

#include <deque>
#include <ostream>
#include <vector>

// Test failures show Qt's text as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestrune::test {

// Answers the program's boxes and file dialogs from a script, and records every request.
// An unexpected request (nothing scripted) fails the test and is answered with cancel.
class ScriptedDialogs : public DialogResponder {
public:
    ScriptedDialogs() { Dialogs::setResponder(this); }
    ~ScriptedDialogs() override { Dialogs::setResponder(nullptr); }

    void answerYes() { m_answers.push_back({true, {}, {}}); }
    void answerNo() { m_answers.push_back({false, {}, {}}); }
    void answerOk() { answerYes(); }
    void answerText(const QString& text) { m_answers.push_back({true, text, {}}); }
    void answerFile(const QString& path) { m_answers.push_back({true, path, {}}); }
    void answerFiles(const QStringList& paths) { m_answers.push_back({true, {}, paths}); }
    void cancel() { answerNo(); }

    DialogAnswer respond(const DialogRequest& request) override;

    struct Seen {
        DialogKind kind;
        QString caption;
        QString text;
        QString value;
        FileDialogOptions file; // what a file dialog was opened with
    };
    const std::vector<Seen>& seen() const { return m_seen; }
    size_t pending() const { return m_answers.size(); }
    void clearSeen() { m_seen.clear(); }

private:
    std::deque<DialogAnswer> m_answers;
    std::vector<Seen> m_seen;
};

} // namespace kestrune::test
