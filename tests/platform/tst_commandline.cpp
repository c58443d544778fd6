// The program takes no command line: Qt's own options given to it do nothing.
// The application object is made here, before the tests run, from such options.
#include "platform/application.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void qtOptionsDoNotAct();
};

void TstCommandLine::qtOptionsDoNotAct()
{
    QCOMPARE(QCoreApplication::arguments().size(), 1);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(qApp->styleSheet(), QString());
    QWidget window;
    window.setWindowTitle(QStringLiteral("VORMAT"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("VORMAT"));
}

int main(int argc, char *argv[])
{
    char reverse[] = "-reverse", title[] = "-qwindowtitle", hello[] = "Hello", style[] = "-stylesheet",
         sheet[] = "/nonexistent/vormat.qss";
    char *options[] = {argv[0], reverse, title, hello, style, sheet, nullptr};
    int count = 6;
    Application application(count, options);
    TstCommandLine tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_commandline.moc"
