#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace kestrune {

class TcwHyperLink;

// The about box. Created once at start-up, hidden, and shown modally on request. Given the main
// window as parent, it blocks that window only: the tray icon and its menu stay usable.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    struct Options {
        // The pictures; the program's own resources unless a test hands in others.
        QString logoPicture;
        QString bannerPicture;
    };

    explicit TForm2(Options options = {}, QWidget* parent = nullptr);

    QFrame* AboutPanel = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Image1 = nullptr;
    TcwHyperLink* cwHyperLink1 = nullptr;
    TcwHyperLink* cwHyperLink3 = nullptr;
    TcwHyperLink* cwHyperLink2 = nullptr;
    QPushButton* OKButton = nullptr;

    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace kestrune
