// F10 on the window, and the armed menu bar drawn with its selected menu.
#include "platform/menukeys.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {
// Fusion highlights a menu bar's item only while its menu is open, so an armed menu
// bar (Alt tapped, or Escape out of an open menu) looked the same as an idle one.
// While the menu bar has the keyboard, its selected item is drawn as if open.
class ArmedMenuBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem armed = *item;
                armed.state |= State_Sunken;
                return QProxyStyle::drawControl(element, &armed, painter, widget);
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

const char nameProperty[] = "vormatAccessibleName";

// A menu item as assistive technology sees it, named by its own accessible name.
// Qt's menus and menu bar ask for their items' interfaces by action, so this one
// takes the place of Qt's own for the items given a name.
class NamedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    NamedMenuItem(QWidget *owner, QAction *action)
        : m_owner(owner)
        , m_action(action)
    {
    }

    bool isValid() const override { return m_owner && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_action->property(nameProperty).toString() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        QRect rect;
        if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            rect = bar->actionGeometry(m_action);
        else if (auto *menu = qobject_cast<QMenu *>(m_owner))
            rect = menu->actionGeometry(m_action);
        return rect.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_owner->isVisible() || !m_action->isVisible();
        state.disabled = !m_action->isEnabled();
        state.focusable = true;
        if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            state.focused = bar->activeAction() == m_action;
        else if (auto *menu = qobject_cast<QMenu *>(m_owner))
            state.focused = menu->activeAction() == m_action;
        state.hasPopup = m_action->menu() != nullptr;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {m_action->menu() ? showMenuAction() : pressAction()}; }
    void doAction(const QString &name) override
    {
        if (!m_action->isEnabled())
            return;
        if (name == pressAction() && !m_action->menu()) {
            m_action->trigger();
        } else if (name == showMenuAction() && m_action->menu()) {
            if (m_action->menu()->isVisible())
                m_action->menu()->hide();
            else if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
                bar->setActiveAction(m_action);
            else if (auto *menu = qobject_cast<QMenu *>(m_owner))
                menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_owner;
    QPointer<QAction> m_action;
};

QAccessibleInterface *namedMenuItemFactory(const QString &className, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    if (className != QLatin1String("QAction") || !action || !action->property(nameProperty).isValid())
        return nullptr;
    for (QObject *owner : action->associatedObjects())
        if (qobject_cast<QMenu *>(owner) || qobject_cast<QMenuBar *>(owner))
            return new NamedMenuItem(static_cast<QWidget *>(owner), action);
    return nullptr;
}
}  // namespace

void enableMenuKeys(QMenuBar *menuBar)
{
    // Over a style of the menu bar's own kind: the application's is not the proxy's to own.
    auto *style = new ArmedMenuBarStyle(QStyleFactory::create(menuBar->style()->name()));
    style->setParent(menuBar);
    menuBar->setStyle(style);
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), menuBar->window());
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, menuBar, [menuBar] { openFirstMenu(menuBar); });
}

void openFirstMenu(QMenuBar *menuBar)
{
    const QList<QAction *> menus = menuBar->actions();
    if (menus.isEmpty() || !menus.first()->menu() || !menuBar->isVisible())
        return;
    QMenu *menu = menus.first()->menu();
    menuBar->setActiveAction(menus.first());
    const QList<QAction *> items = menu->actions();
    if (!items.isEmpty())
        menu->setActiveAction(items.first());
}

void setMenuItemName(QAction *item, const QString &name)
{
    static const bool installed = (QAccessible::installFactory(namedMenuItemFactory), true);
    Q_UNUSED(installed);
    item->setProperty(nameProperty, name);
}
