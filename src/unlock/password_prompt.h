// The password prompt: shown over a protected saver run when the user disturbs it, it asks
// for the desktop's screen-saver password within one minute while it holds the keyboard and
// the pointer and the picture moves on behind it.
#pragma once

#include <QDialog>
#include <QTimer>

#include "common/end_run.h"
#include "password/password_box.h"
#include "password/refusal_delay.h"
#include "lock/reboot_blocker.h"

class QLabel;
class QPushButton;

namespace kestsss {

inline constexpr int PromptTimeLimit = 60000;  // milliseconds
inline constexpr char PromptCaption[] = "Okay, buddy, what's the magic word?  (You have 1 min.)";
inline constexpr char InvalidPasswordCaption[] = "Invalid Password!!!";

class PasswordPrompt : public QDialog {
    Q_OBJECT

  public:
    // A prompt over `saverWindow`, which it disables while it is open and enables again when
    // it closes without a correct password; a correct one ends the run of `run`. It deletes
    // itself when it closes.
    PasswordPrompt(QWidget& saverWindow, const SaverRunElements& run);
    ~PasswordPrompt() override;

    // The opening handler: centred, topmost, pointer shown, saver window disabled, keyboard
    // and pointer taken, time limit started.
    void PreparePrompt();
    // Okay: a correct password ends the run; a wrong one is refused and may be tried again.
    void CheckPassword();
    // Cancel, and a window manager's close request: back to the saver.
    void CancelPrompt();
    // The time limit ran out.
    void PromptTimedOut();
    // The password field got the keyboard focus: typing replaces the whole text.
    void SelectWholePassword();

    // Elements, by their names.
    platform::RebootBlocker& PromptRebootBlocker() { return promptRebootBlocker_; }
    QTimer& PromptTimer() { return promptTimer_; }
    QPushButton& CancelButton() { return *cancelButton_; }
    QPushButton& OkayButton() { return *okayButton_; }
    QLineEdit& PasswordField() { return *passwordField_; }
    QLabel& EnterPasswordCaption() { return *enterPasswordCaption_; }
    // The title bar the prompt draws itself, showing its caption, and the area under it that
    // holds the elements.
    QLabel& CaptionBar() { return *captionBar_; }
    QWidget& ClientArea() { return *clientArea_; }
    // Runs while the prompt takes no input after a wrong password.
    QTimer& RefusalDelay() { return refusalDelay_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc presses the Cancel button.
    void reject() override;
    // Drops the input to the prompt and its elements while the refusal delay runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void EnableSaverWindowAgain();
    void ResetPointerMoveCount();
    void ResetReferencePoint();
    // Closes the prompt, unless a close is already under way.
    void ClosePrompt();
    // Empties the field and overwrites `taken`, the field's text taken just before.
    void EmptyPasswordField(QString& taken);

    QWidget& saverWindow_;
    SaverRunElements run_;
    platform::RebootBlocker promptRebootBlocker_;
    QTimer promptTimer_;
    QTimer refusalDelay_;
    QLabel* captionBar_;
    QWidget* clientArea_;
    QPushButton* cancelButton_;
    QPushButton* okayButton_;
    PasswordBox* passwordField_;
    QLabel* enterPasswordCaption_;
    bool closing_ = false;  // a close of this prompt is under way
};

}  // namespace kestsss
