// The about box: the program's name, the credits and the rules in one sentence.
// Made hidden at start-up, shown beside the running game, and only ever hidden again.
#pragma once

#include <QDialog>

class Image;
class Panel;
class QLabel;
class QPushButton;

class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent = nullptr);

    Panel *panel() const { return m_panel; }
    Image *nineTile() const { return m_nineTile; }  // under the five
    Image *fiveTile() const { return m_fiveTile; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *creditsHeading() const { return m_creditsHeading; }  // "code, graphics and sounds:"
    QLabel *creditsLabel() const { return m_creditsLabel; }
    QLabel *rulesLabel() const { return m_rulesLabel; }
    QPushButton *okButton() const { return m_okButton; }  // "SELVÄ!", got it!

private:
    Panel *m_panel = nullptr;
    Image *m_nineTile = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_creditsHeading = nullptr;
    QLabel *m_creditsLabel = nullptr;
    QPushButton *m_okButton = nullptr;
    QLabel *m_rulesLabel = nullptr;
    Image *m_fiveTile = nullptr;
};
