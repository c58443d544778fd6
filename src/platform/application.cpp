#include "application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
Application::ErrorHook &errorHook()
{
    static Application::ErrorHook hook;
    return hook;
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
        const QString line = Application::titleOf(startingProgram) + QStringLiteral(": näyttöä ei voitu avata.\n");
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::_Exit(1);
    }
    heldMessages.append({type, context.category, context.file, context.function, context.line, text});
}
} // namespace

Application::Application(int &argc, char **argv)
{
    m_argc = argc > 0 ? 1 : 0;
    m_argv[0] = argc > 0 ? argv[0] : nullptr;
    startingProgram = QString::fromLocal8Bit(m_argv[0]);
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileStarting);
    m_qt = std::make_unique<QApplication>(m_argc, m_argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage &held : std::exchange(heldMessages, {})) {
        const QMessageLogContext context(held.file.constData(), held.line, held.function.constData(),
                                         held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    QApplication::setApplicationName(title());
}

Application::~Application() = default;

int Application::run(QWidget &mainForm)
{
    mainForm.show();
    return QApplication::exec();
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
