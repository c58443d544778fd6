// The about box: the program's name, the credits and the rules in one sentence.
// Made hidden at start-up, shown beside the running game, and only ever hidden again.
#pragma once

#include <QDialog>

class Image;
class Panel;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

    Panel *Panel1;
    Image *ProgramIcon;  // the nine tile
    QLabel *ProductName;
    QLabel *Version;     // "code, graphics and sounds:"
    QLabel *Comments;    // the credit
    QPushButton *OKButton;  // "SELVÄ!" — got it!
    QLabel *Label1;      // the rules
    Image *Image1;       // the five tile

    void OKButtonClick();
};
