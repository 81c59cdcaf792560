#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

// Every modal box and file dialog of the program goes through Dialogs, so that tests can answer
// them through a DialogResponder without a person.
namespace kestrune {

struct FileDialogOptions {
    enum class Mode { Open, OpenMany, Save };
    Mode mode = Mode::Open;
    QString title;
    QString filter; // Qt syntax: "Text files(*.txt);;All files(*)"
    QString defaultSuffix;
    bool mustExist = false; // open dialogs: only existing files may be chosen
    bool confirmOverwrite = false; // save dialogs: ask before overwriting
    QString directory; // initial folder; empty for the dialog's own choice
};

enum class DialogKind { Question, Information, Message, Error, Input, OpenFile, OpenFiles, SaveFile };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString caption;
    QString text; // the message, or the input box's prompt
    QString value; // the input box's initial entry
    const FileDialogOptions* file = nullptr; // file dialogs
};

struct DialogAnswer {
    bool accepted = true; // "是", "确定" or a file chosen; false for "否", "取消" or cancel
    QString text; // the input box's entry, or the chosen file
    QStringList files; // the chosen files of a multiple selection
};

class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    virtual DialogAnswer respond(const DialogRequest& request) = 0;
};

class Dialogs {
public:
    // Question box: caption "确认", buttons "是[&Y]" (default) and "否[&N]". Esc answers no;
    // closing the box answers yes.
    static bool question(const QString& text);
    // Information box: caption "信息", information icon, button "确定".
    static void information(const QString& text);
    // Plain message box: caption the application title, no icon, button "确定".
    static void message(const QString& text);
    // Error box: caption the application title, error icon, one button. `text` is shown as given.
    static void error(const QString& text);
    // One-line input box with "确定" and "取消"; nothing when cancelled.
    static std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& value);
    // File dialogs: an empty result, or an empty list, means cancelled.
    static QString openFile(const FileDialogOptions& options);
    static QStringList openFiles(const FileDialogOptions& options);
    static QString saveFile(const FileDialogOptions& options);

    // The window that the boxes block while they are open; nullptr: the whole program.
    static void setMainWindow(QWidget* window);

    // Routes every request to `responder` in place of a real box; nullptr restores real boxes.
    static void setResponder(DialogResponder* responder);
};

// The question box: caption "确认", "是[&Y]" the default button, Esc chooses "否[&N]", and
// closing the box by its frame (close box, Alt+F4) counts as "是".
class QuestionBox : public QMessageBox {
    Q_OBJECT
public:
    explicit QuestionBox(const QString& text);
    bool answeredYes() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* m_yes = nullptr;
    bool m_closedByFrame = false;
};

} // namespace kestrune
