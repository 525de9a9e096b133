// The child windows of the setup dialog give control back to it on every way out. Their tests
// open a plain window in its place, in a Windows directory of their own.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <memory>

#include "support/temp_windows_dir.h"
#include "ui/child_dialog.h"

namespace kestsss::test {

class StandInSetup {
  public:
    StandInSetup() { window_.resize(400, 300); }

    QWidget& Window() { return window_; }
    TempWindowsDir& Dir() { return dir_; }

    // Shows the stand-in and waits until it is the active window.
    bool Open() {
        window_.show();
        return QTest::qWaitForWindowActive(&window_);
    }

    // The setup dialog's side of opening a child: made, shown and focused, the stand-in
    // disabled. `held` follows the child, which deletes itself when it closes.
    template <class Dialog>
    Dialog& OpenChild(QPointer<Dialog>& held) {
        held = new Dialog(window_);
        ShowChildDialog(window_, *held, ChildFocus::Given);
        if (!QTest::qWaitForWindowActive(held)) {
            qFatal("the dialog did not become active");
        }
        return *held;
    }

    // Whether the stand-in has control again: enabled and, within Qt's usual wait, active.
    // Deletions the child asked for are carried out first.
    bool HasControlAgain() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window_.isEnabled() &&
               QTest::qWaitFor([this] { return QApplication::activeWindow() == &window_; });
    }

  private:
    TempWindowsDir dir_;
    QWidget window_;
};

}  // namespace kestsss::test
