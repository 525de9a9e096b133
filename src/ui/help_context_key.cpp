// F1 in a window of setup: the window says its context number once, and the key opens that
// topic wherever the focus is inside the window, its text fields included.
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "viewers/win_help.h"
#include "ui/help_access.h"

namespace kestsss {
namespace {

constexpr char ShortcutName[] = "kestsss-help-context";
constexpr char ContextProperty[] = "helpContext";

QShortcut* HelpKeyOf(QWidget& window) {
    return window.findChild<QShortcut*>(QLatin1String(ShortcutName), Qt::FindDirectChildrenOnly);
}

QShortcut* NewHelpKey(QWidget& window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    shortcut->setObjectName(QLatin1String(ShortcutName));
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [shortcut, &window] {
        const auto number = shortcut->property(ContextProperty).toUInt();
        platform::WinHelp(&window, ProgramHelpFile(), platform::HELP_CONTEXT, number);
    });
    return shortcut;
}

}  // namespace

void SetHelpContext(QWidget& window, int contextNumber) {
    QShortcut* shortcut = HelpKeyOf(window);
    if (shortcut == nullptr)
        shortcut = NewHelpKey(window);
    shortcut->setProperty(ContextProperty, contextNumber);
}

}  // namespace kestsss
