#include "application.h"

#include "audio/audiooutput.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace {
Application::ErrorHook &errorHook()
{
    static Application::ErrorHook hook;
    return hook;
}
// Lets sound start once the main window has shown its first frame: a window that is
// exposed is painted and flushed before its expose event returns, so the release is
// queued behind it. A window that is never exposed (started minimised, say) lets it
// start after a second.
class SoundAfterFirstFrame : public QObject
{
public:
    explicit SoundAfterFirstFrame(QWindow *window)
        : QObject(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(1000, this, &SoundAfterFirstFrame::release);
    }

protected:
    bool eventFilter(QObject *window, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(window)->isExposed())
            QMetaObject::invokeMethod(this, &SoundAfterFirstFrame::release, Qt::QueuedConnection);
        return false;
    }

private:
    void release()
    {
        AudioOutput::instance().release();
        deleteLater();
    }
};

} // namespace

Application::Application(int &argc, char **argv)
    : m_qt(std::make_unique<QApplication>(argc, argv))
{
    QApplication::setApplicationName(title());
    loadTranslations(QLocale());
    // The start cue is played while the main window is built; its device waits.
    AudioOutput::instance().hold();
}

Application::~Application() = default;

int Application::run(QWidget &mainForm)
{
    mainForm.show();
    new SoundAfterFirstFrame(mainForm.windowHandle());
    return QApplication::exec();
}

void Application::loadTranslations(const QLocale &locale)
{
    static QTranslator *const translator = new QTranslator(qApp);
    QCoreApplication::removeTranslator(translator);
    if (translator->load(locale, QStringLiteral("platform"), QStringLiteral("_"), QStringLiteral(":/translations")))
        QCoreApplication::installTranslator(translator);
}

QString Application::title()
{
    return titleOf(QCoreApplication::applicationFilePath());
}

QString Application::titleOf(const QString &programPath)
{
    const QString name = QFileInfo(programPath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

QString Application::messageText(const QString &text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void Application::showError(const QString &text)
{
    const QString shown = messageText(text);
    if (errorHook()) {
        errorHook()(title(), shown);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title(), shown, QMessageBox::Ok);
}

void Application::setErrorHook(ErrorHook hook)
{
    errorHook() = std::move(hook);
}
