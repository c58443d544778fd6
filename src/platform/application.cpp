#include "application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace {
Application::ErrorHook &errorHook()
{
    static Application::ErrorHook hook;
    return hook;
}
} // namespace

Application::Application(int &argc, char **argv)
    : m_qt(std::make_unique<QApplication>(argc, argv))
{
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
