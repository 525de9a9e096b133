// The log options dialog's window and elements as designed; its handlers are in
// log_options_dialog.cpp.
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "subdialogs/log_options_dialog.h"
#include "ui/dialog_look.h"
#include "ui/help_access.h"
#include "ui/twips_place.h"

namespace kestsss {
namespace {

constexpr int ClientWidthTwips = 4935;  // 329 x 88 pixels
constexpr int ClientHeightTwips = 1320;
constexpr TwipsPlace LogFileCaptionPlace{120, 120, 3975, 255};
constexpr TwipsPlace LogFileFieldPlace{120, 360, 3495, 285};
constexpr TwipsPlace BrowseButtonPlace{3720, 360, 1095, 255};
constexpr TwipsPlace OkayButtonPlace{120, 720, 1095, 495};
constexpr TwipsPlace CancelButtonPlace{1320, 720, 1095, 495};
constexpr TwipsPlace ViewLogButtonPlace{2520, 720, 1095, 495};
constexpr TwipsPlace ClearLogButtonPlace{3720, 720, 1095, 495};

// The file kinds of the file dialog, the first shown first. "All files" means every name,
// with or without a dot.
const QStringList LogFileFilters{
    QStringLiteral("Log files (*.log)"),
    QStringLiteral("Text files (*.txt)"),
    QStringLiteral("All files (*)"),
};
constexpr char LogFileDefaultSuffix[] = "log";

// A single-line text box that reports receiving the keyboard focus once its own focus
// handling is done.
class FocusReportingField : public QLineEdit {
  public:
    FocusReportingField(QWidget* parent, std::function<void()> gotFocus)
        : QLineEdit(parent), gotFocus_(std::move(gotFocus)) {}

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        gotFocus_();
    }

  private:
    std::function<void()> gotFocus_;
};

}  // namespace

LogOptionsDialog::LogOptionsDialog(QWidget& setupDialog)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      setupDialog_(setupDialog),
      logFileCaption_(
          MakeLabel("Log file with drive, directory and extension:", LogFileCaptionPlace, this)),
      logFileField_(new FocusReportingField(this, [this] { SelectWholeLogFile(); })),
      browseButton_(MakeButton("Browse", BrowseButtonPlace, this)),
      okayButton_(MakeButton("Okay", OkayButtonPlace, this)),
      cancelButton_(MakeButton("Cancel", CancelButtonPlace, this)),
      viewLogButton_(MakeButton("View Log", ViewLogButtonPlace, this)),
      clearLogButton_(MakeButton("Clear Log", ClearLogButtonPlace, this)),
      logFileDialog_(new QFileDialog(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Log options"));
    setFixedSize(TwipsToPixels(ClientWidthTwips), TwipsToPixels(ClientHeightTwips));
    GiveDialogLook(*this);
    SetHelpContext(*this, help_context::LogOptionsDialog);

    logFileField_->setGeometry(LogFileFieldPlace.Pixels());
    logFileCaption_->setBuddy(logFileField_);
    SetUpLogFileDialog();

    okayButton_->setDefault(true);
    connect(browseButton_, &QPushButton::clicked, this, &LogOptionsDialog::BrowseForLogFile);
    connect(okayButton_, &QPushButton::clicked, this, &LogOptionsDialog::SaveLogFile);
    connect(cancelButton_, &QPushButton::clicked, this, &LogOptionsDialog::CancelLogOptions);
    connect(viewLogButton_, &QPushButton::clicked, this, &LogOptionsDialog::ViewLog);
    connect(clearLogButton_, &QPushButton::clicked, this, &LogOptionsDialog::ClearLog);

    setTabOrder(logFileField_, browseButton_);
    setTabOrder(browseButton_, okayButton_);
    setTabOrder(okayButton_, cancelButton_);
    setTabOrder(cancelButton_, viewLogButton_);
    setTabOrder(viewLogButton_, clearLogButton_);
    logFileField_->setFocus();

    PrepareLogOptions();
}

LogOptionsDialog::~LogOptionsDialog() = default;

void LogOptionsDialog::SetUpLogFileDialog() {
    // Qt's own dialog on every desktop, so that it behaves the same everywhere.
    logFileDialog_->setOption(QFileDialog::DontUseNativeDialog);
    logFileDialog_->setWindowTitle(QString::fromLatin1(LogFileDialogTitle));
    logFileDialog_->setAcceptMode(QFileDialog::AcceptSave);
    logFileDialog_->setFileMode(QFileDialog::AnyFile);
    logFileDialog_->setNameFilters(LogFileFilters);
    logFileDialog_->setDefaultSuffix(QString::fromLatin1(LogFileDefaultSuffix));
    // Replacing an existing file is asked about: DontConfirmOverwrite stays off.
}

}  // namespace kestsss
