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

    Panel *Panel1 = nullptr;
    Image *ProgramIcon = nullptr;  // the nine tile
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;        // "code, graphics and sounds:"
    QLabel *Comments = nullptr;       // the credit
    QPushButton *OKButton = nullptr;  // "SELVÄ!" — got it!
    QLabel *Label1 = nullptr;         // the rules
    Image *Image1 = nullptr;          // the five tile

    void OKButtonClick();
};
