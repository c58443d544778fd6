// The application object: Qt's application, the program's title, and the default
// error reporter that every event handler of the game runs under.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QWidget;

class Application
{
public:
    // The program takes no command line: Qt is handed only the program's name, so
    // none of its own options act, and the platform sessionPlatform() chooses.
    // Without a display it ends here with status 1.
    Application(int &argc, char **argv);
    ~Application();

    // Shows the main form and dispatches events until it is closed. afterFirstFrame
    // runs once the form's first frame is on the screen: what the first frame does
    // not show waits until then.
    int run(QWidget &mainForm, std::function<void()> afterFirstFrame = {});

    // The program file's name without folder and extension, first letter as
    // stored and the rest in lower case: "vormat".
    static QString title();
    static QString titleOf(const QString &programPath);

    // Shows an error as the program reports every error: a stop box with the
    // title as caption, the text ended with a full stop where it needs one.
    static void showError(const QString &text);

    // The text as shown: a full stop is added when the last character sorts
    // after '.', so not after '.', ',', '!' or ')'.
    static QString messageText(const QString &text);

    // Every catalogue of messages the program carries (under :/translations) in
    // Finnish under a Finnish locale and in English under any other, and otherwise
    // the messages as written. Start-up uses the user's locale.
    static void loadTranslations(const QLocale &locale);

    // Tests take the reports here instead of a modal box; an empty hook restores the box.
    using ErrorHook = std::function<void(const QString &caption, const QString &text)>;
    static void setErrorHook(ErrorHook hook);

private:
    int m_argc = 1;
    char *m_argv[4] = {};  // the program's name, and the platform the game chose
    QByteArray m_platform;
    std::unique_ptr<QApplication> m_qt;
};

// Runs an event handler. An error it raises abandons it at the failing step and
// is reported; the event loop then carries on. No exception may leave a Qt slot.
template<typename Handler>
void guarded(Handler &&handler) noexcept
{
    try {
        handler();
    } catch (const std::exception &error) {
        Application::showError(QString::fromUtf8(error.what()));
    }
}
