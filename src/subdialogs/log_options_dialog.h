// The log options dialog: chooses the activity log's file, shows it in the text viewer and
// empties it. The chosen file is written to the settings at once by Okay.
#pragma once

#include <QDialog>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestsss {

inline constexpr long long ViewLogSizeLimit = 50000;  // bytes; a larger log is not shown
inline constexpr char TooBigText[] =
    "The file is too big to use with NotePad.  Use a different viewer to view it";
inline constexpr char TooBigTitle[] = "Too big";
inline constexpr char ClearLogQuestion[] = "Are you sure you want to clear the log file?";
inline constexpr char ClearLogTitle[] = "Are you sure";
inline constexpr char LogFileDialogTitle[] = "What log file do you want to use?";

class LogOptionsDialog : public QDialog {
    Q_OBJECT

  public:
    // A top-level window of its own, opened fresh from `setupDialog`, which it enables again
    // and gives the focus on every way out. It deletes itself when it closes.
    explicit LogOptionsDialog(QWidget& setupDialog);
    ~LogOptionsDialog() override;

    // The opening handler: centred, Browse as high as the field, the log's path shown.
    void PrepareLogOptions();
    // Browse: the file dialog, starting from the field's name.
    void BrowseForLogFile();
    // View Log: the log in the text viewer unless it is too big.
    void ViewLog();
    // Clear Log: after a question, the log holds one empty line.
    void ClearLog();
    // Okay: the field's path stored in lower case.
    void SaveLogFile();
    // Cancel: nothing written.
    void CancelLogOptions();
    // The field got the keyboard focus: typing replaces the whole text.
    void SelectWholeLogFile();

    // Elements, by their names.
    QLabel& LogFileCaption() { return *logFileCaption_; }
    QLineEdit& LogFileField() { return *logFileField_; }
    QPushButton& BrowseButton() { return *browseButton_; }
    QPushButton& OkayButton() { return *okayButton_; }
    QPushButton& CancelButton() { return *cancelButton_; }
    QPushButton& ViewLogButton() { return *viewLogButton_; }
    QPushButton& ClearLogButton() { return *clearLogButton_; }
    QFileDialog& LogFileDialog() { return *logFileDialog_; }

  protected:
    // Every way out ends here: the setup dialog gets back its control.
    void closeEvent(QCloseEvent* event) override;
    // Esc presses Cancel.
    void reject() override;

  private:
    void SetUpLogFileDialog();

    QWidget& setupDialog_;
    QLabel* logFileCaption_;
    QLineEdit* logFileField_;
    QPushButton* browseButton_;
    QPushButton* okayButton_;
    QPushButton* cancelButton_;
    QPushButton* viewLogButton_;
    QPushButton* clearLogButton_;
    QFileDialog* logFileDialog_;
};

}  // namespace kestsss
