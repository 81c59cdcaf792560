#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace kestrune {

class LinkLabel;

// The about box. Created once at start-up, hidden, and shown modally on request. Given the main
// window as parent, it blocks that window only: the tray icon and its menu stay usable.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    struct Options {
        // The pictures; the program's own resources unless a test hands in others.
        QString logoPicture;
        QString bannerPicture;
    };

    explicit AboutBox(Options options = {}, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFrame* m_aboutPanel = nullptr;
    QLabel* m_logoLabel = nullptr;
    QLabel* m_productNameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_bannerLabel = nullptr;
    LinkLabel* m_webSiteLink = nullptr;
    LinkLabel* m_moreProgramsLink = nullptr;
    LinkLabel* m_messengerLink = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace kestrune
