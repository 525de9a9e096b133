// The input handlers of the saver window and of its moving picture. Which of them has the
// keyboard focus does not matter: both react alike. Input on the cover windows of other
// screens arrives here too (cover_window.cpp).
#include <QKeyEvent>
#include <QMouseEvent>

#include "saver/saver_window.h"
#include "settings/setting_table.h"
#include "unlock/input_watch.h"

namespace kestsss {

void SaverWindow::showEvent(QShowEvent* event) {
    // Pointer movement is watched without a button held, over the window but not over the
    // moving picture, which has no movement handler. Qt passes such movement only to a
    // widget that tracks it, so every other child (the first-run notice) tracks it too and,
    // ignoring it, hands it on to this window.
    setMouseTracking(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(child != movingPicture_);
    }
    movingPicture_->installEventFilter(this);
    QWidget::showEvent(event);
}

void SaverWindow::mousePressEvent(QMouseEvent* /*event*/) {
    ReactToMouseButton();
}

void SaverWindow::keyPressEvent(QKeyEvent* event) {
    ReactToKey(*event);
}

void SaverWindow::mouseMoveEvent(QMouseEvent* event) {
    // Movement over the picture is not watched, also where the server draws the picture and
    // its widget is hidden.
    if (isEnabled() && !PictureArea().contains(event->position().toPoint())) {
        ReactToPointerMove(*this, RunElements(), event->position().x(), event->position().y());
    }
}

bool SaverWindow::focusNextPrevChild(bool /*next*/) {
    // No focus chain: Tab and Shift+Tab are keys like any other.
    return false;
}

bool SaverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != movingPicture_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            ReactToMouseButton();
            return true;
        case QEvent::KeyPress:
            ReactToKey(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::MouseMove:
            // Not passed on to the window either.
            return true;
        default:
            return false;
    }
}

// One press of a button is the button going down and a click. The first reaction already
// ends the run or opens the prompt; the prompt disables this window, so the click then
// finds it disabled and opens no second prompt.
void SaverWindow::ReactToMouseButton() {
    ReactWhileEnabled(setting::IgnoreMouse);  // mouse button going down
    ReactWhileEnabled(setting::IgnoreMouse);  // click
}

// Key combinations that the keyboard grab brings here (Ctrl+Alt+Del, Alt+F4, Alt+Tab) are
// keys like any other.
void SaverWindow::ReactToKey(const QKeyEvent& event) {
    ReactWhileEnabled(setting::IgnoreKeyboard);  // key going down
    if (!event.text().isEmpty()) {
        ReactWhileEnabled(setting::IgnoreKeyboard);  // key press (a character)
    }
}

// A disabled window takes no input; the moving picture's events reach this window through
// its event filter, which Qt runs even while the window is disabled.
void SaverWindow::ReactWhileEnabled(const SettingRow& ignoreFlag) {
    if (isEnabled()) {
        ReactToInput(*this, RunElements(), ignoreFlag);
    }
}

}  // namespace kestsss
