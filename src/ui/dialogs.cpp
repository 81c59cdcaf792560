/*
 * Every Dialogs function first checks g_responder. When a responder is set, the function describes
 * the box as a DialogRequest and returns the responder's answer. Otherwise it runs a real Qt box.
 * Real boxes go through blockMainWindowOnly, which makes them modal to the window given to
 * setMainWindow. When no such window is set, or it has been destroyed, the box has no parent and
 * exec makes it block the whole program. Both pointers are global, shared by all calls, and set
 * only through the two setters.
 */
#include "ui/dialogs.h"

#include "base/constants.h"
#include "ui/qtstrings.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>

namespace kestrune {
namespace {

// This pointer is not owned. The caller must keep the responder alive until it passes nullptr
// again.
DialogResponder* g_responder = nullptr;
// QPointer turns to null when the main window is destroyed, so boxes shown afterwards fall back to
// blocking the whole program.
QPointer<QWidget> g_mainWindow;

// A box blocks the main window only, so that the tray icon and its menu keep answering while it
// is open; it shows also while the main window is hidden.
void blockMainWindowOnly(QDialog& box)
{
    if (!g_mainWindow)
        return;
    // setParent replaces the window flags. Passing them again with Qt::Dialog keeps the box a
    // top-level window rather than a child widget drawn inside the main window.
    box.setParent(g_mainWindow, box.windowFlags() | Qt::Dialog);
    box.setWindowModality(Qt::WindowModal);
}

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text);
    blockMainWindowOnly(box);
    // This is the only button, so Enter and Esc both close the box through it.
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

QStringList runFileDialog(const FileDialogOptions& options)
{
    QFileDialog dialog(nullptr, options.title, options.directory);
    blockMainWindowOnly(dialog);
    dialog.setNameFilter(options.filter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    switch (options.mode) {
    case FileDialogOptions::Mode::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Only the Open mode reads mustExist. OpenMany always requires existing files.
        dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        break;
    case FileDialogOptions::Mode::OpenMany:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogOptions::Mode::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option has the opposite sense, so confirmOverwrite = true clears
        // DontConfirmOverwrite.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
        break;
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

DialogAnswer ask(DialogKind kind, const QString& caption, const QString& text)
{
    DialogRequest request;
    request.kind = kind;
    request.caption = caption;
    request.text = text;
    // Both helpers dereference g_responder without a check, so they may be called only after the
    // caller has made sure it is set.
    return g_responder->respond(request);
}

DialogAnswer askFile(DialogKind kind, const FileDialogOptions& options)
{
    DialogRequest request;
    request.kind = kind;
    request.caption = options.title;
    // The request holds a pointer to the caller's options. It is valid only while respond runs and
    // must not be kept.
    request.file = &options;
    return g_responder->respond(request);
}

} // namespace

void Dialogs::setMainWindow(QWidget* window)
{
    g_mainWindow = window;
}

void Dialogs::setResponder(DialogResponder* responder)
{
    g_responder = responder;
}

QuestionBox::QuestionBox(const QString& text)
{
    setWindowTitle(QStringLiteral("确认"));
    setIcon(QMessageBox::Question);
    setText(text);
    m_yes = addButton(QStringLiteral("是[&Y]"), QMessageBox::YesRole);
    QPushButton* no = addButton(QStringLiteral("否[&N]"), QMessageBox::NoRole);
    setDefaultButton(m_yes);
    setEscapeButton(no);
}

bool QuestionBox::answeredYes() const
{
    // A box closed through its frame counts as yes, even though no button was clicked.
    return m_closedByFrame || clickedButton() == m_yes;
}

void QuestionBox::closeEvent(QCloseEvent* event)
{
    // Esc and the buttons end the box without a close event; only the frame sends one.
    if (!clickedButton())
        m_closedByFrame = true;
    QMessageBox::closeEvent(event);
}

bool Dialogs::question(const QString& text)
{
    if (g_responder)
        return ask(DialogKind::Question, QStringLiteral("确认"), text).accepted;
    QuestionBox box(text);
    blockMainWindowOnly(box);
    box.exec();
    return box.answeredYes();
}

void Dialogs::information(const QString& text)
{
    if (g_responder) {
        ask(DialogKind::Information, QStringLiteral("信息"), text);
        return;
    }
    showBox(QMessageBox::Information, QStringLiteral("信息"), text);
}

void Dialogs::message(const QString& text)
{
    if (g_responder) {
        ask(DialogKind::Message, fromUtf8(ApplicationTitle), text);
        return;
    }
    showBox(QMessageBox::NoIcon, fromUtf8(ApplicationTitle), text);
}

void Dialogs::error(const QString& text)
{
    if (g_responder) {
        ask(DialogKind::Error, fromUtf8(ApplicationTitle), text);
        return;
    }
    showBox(QMessageBox::Critical, fromUtf8(ApplicationTitle), text);
}

std::optional<QString> Dialogs::inputBox(const QString& caption, const QString& prompt, const QString& value)
{
    if (g_responder) {
        DialogRequest request;
        request.kind = DialogKind::Input;
        request.caption = caption;
        request.text = prompt;
        request.value = value;
        const DialogAnswer answer = g_responder->respond(request);
        // If the answer is accepted, its text is returned as is, even when empty. Only a refusal
        // gives nullopt.
        if (!answer.accepted)
            return std::nullopt;
        return answer.text;
    }
    QInputDialog dialog;
    blockMainWindowOnly(dialog);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString Dialogs::openFile(const FileDialogOptions& options)
{
    if (g_responder) {
        const DialogAnswer answer = askFile(DialogKind::OpenFile, options);
        // A refused answer gives an empty string whatever the responder put in text, so callers
        // see one form of "cancelled".
        return answer.accepted ? answer.text : QString();
    }
    return runFileDialog(options).value(0);
}

QStringList Dialogs::openFiles(const FileDialogOptions& options)
{
    if (g_responder) {
        const DialogAnswer answer = askFile(DialogKind::OpenFiles, options);
        return answer.accepted ? answer.files : QStringList();
    }
    return runFileDialog(options);
}

QString Dialogs::saveFile(const FileDialogOptions& options)
{
    if (g_responder) {
        const DialogAnswer answer = askFile(DialogKind::SaveFile, options);
        return answer.accepted ? answer.text : QString();
    }
    return runFileDialog(options).value(0);
}

} // namespace kestrune
