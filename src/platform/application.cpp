// Qt's application started without a command line, the program's title, its translations,
// and the one way an error is reported.
#include "platform/application.h"

#include "platform/eventwatch.h"
#include "platform/screenreader.h"
#include "platform/sessionplatform.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
Application::ErrorHook &errorHook()
{
    static Application::ErrorHook hook;
    return hook;
}

// One translator for each catalogue the program carries for the user's language,
// found by name under :/translations (platform_fi, audio_fi, game_en): the platform's
// and the audio's messages are written in English, the game's in Finnish, so each
// catalogue holds the other of the program's two languages. Loaded before Qt's
// application object exists, so that even the message that no display could be
// opened is in the user's language; installed once it exists.
std::vector<std::unique_ptr<QTranslator>> &translators()
{
    static auto *const loaded = new std::vector<std::unique_ptr<QTranslator>>;
    return *loaded;
}

QString translated(const char *context, const char *text)
{
    for (const auto &translator : translators()) {
        const QString translation = translator->translate(context, text);
        if (!translation.isEmpty())
            return translation;
    }
    return QString::fromUtf8(text);
}

// While Qt starts, its messages are held back: a platform that cannot start ends
// in Qt's fatal advice to reinstall, and the player gets one plain line instead.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};
QList<HeldMessage> heldMessages;
QString startingProgram;

void holdWhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QString line = Application::titleOf(startingProgram) + QStringLiteral(": ")
                             + translated("Application",
                                          QT_TRANSLATE_NOOP("Application", "no display could be opened: start the game "
                                                                           "in a graphical session (X11 or Wayland)."))
                             + '\n';
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::_Exit(1);
    }
    heldMessages.append({type, context.category, context.file, context.function, context.line, text});
}

// With assistive technology on, Qt's AT-SPI bridge holds every key back until the
// screen reader has seen it, and then posts a copy. The menu bar acts on the Alt
// key itself, and the copy of it, checked again for shortcuts, turns the menu bar
// straight back off: tapping Alt would never reach the menus. The copies are
// dropped before the menu bar sees them. A copy is known by its time: the bridge
// makes it without the window system's timestamp, which a key pressed always has,
// also where it is handed on from the focused control to the window.
class RepostedAltFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride || !QAccessible::isActive())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        return (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta) && key->timestamp() == 0;
    }
};

}  // namespace

Application::Application(int &argc, char **argv)
{
    m_argc = argc > 0 ? 1 : 0;
    m_argv[0] = argc > 0 ? argv[0] : nullptr;
    // The platform the game chooses goes to Qt as its own option, so that nothing of
    // it is left in the environment.
    m_platform = sessionPlatform();
    if (m_argc == 1 && !m_platform.isEmpty()) {
        m_argv[m_argc++] = const_cast<char *>("-platform");
        m_argv[m_argc++] = m_platform.data();
    }
    startingProgram = QString::fromLocal8Bit(m_argv[0]);
    loadTranslations(QLocale());
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileStarting);
    m_qt = std::make_unique<QApplication>(m_argc, m_argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage &held : std::exchange(heldMessages, {})) {
        const QMessageLogContext context(held.file.constData(), held.line, held.function.constData(),
                                         held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    QApplication::setApplicationName(title());
    m_qt->installEventFilter(new RepostedAltFilter(m_qt.get()));
    followScreenReader();
    for (const auto &translator : translators())
        QCoreApplication::installTranslator(translator.get());
}

Application::~Application() = default;

int Application::run(QWidget &mainForm, std::function<void()> afterFirstFrame)
{
    mainForm.show();
    // A window that is exposed is painted and flushed before its expose event
    // returns, so the work is queued behind it. A window that is never exposed
    // (started minimised, say) gets it after a second.
    QWindow *const window = mainForm.windowHandle();
    auto work = std::make_shared<std::function<void()>>(std::move(afterFirstFrame));
    const auto once = [work] {
        if (*work)
            guarded(std::exchange(*work, {}));
    };
    watchUntil(window, [window, once](QEvent *event) {
        if (event->type() != QEvent::Expose || !window->isExposed())
            return false;
        QMetaObject::invokeMethod(window, once, Qt::QueuedConnection);
        return true;
    });
    QTimer::singleShot(1000, window, once);
    return QApplication::exec();
}

void Application::loadTranslations(const QLocale &locale)
{
    const bool running = QCoreApplication::instance() != nullptr;
    for (const auto &translator : translators())
        if (running)
            QCoreApplication::removeTranslator(translator.get());
    translators().clear();
    // The program speaks Finnish or English: a locale of any other language gets
    // English, in the error boxes and what a screen reader says alike, as it is the
    // likelier of the two to be understood.
    const QLocale language = locale.language() == QLocale::Finnish ? QLocale(QLocale::Finnish, QLocale::Finland)
                                                                   : QLocale(QLocale::English, QLocale::UnitedStates);
    const QString folder = QStringLiteral(":/translations");
    QStringList catalogues;
    for (const QString &file : QDir(folder).entryList({QStringLiteral("*.qm")}))
        catalogues << file.section(QLatin1Char('_'), 0, 0);
    catalogues.removeDuplicates();
    for (const QString &catalogue : catalogues) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(language, catalogue, QStringLiteral("_"), folder))
            continue;
        if (running)
            QCoreApplication::installTranslator(translator.get());
        translators().push_back(std::move(translator));
    }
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

#include "application.moc"
