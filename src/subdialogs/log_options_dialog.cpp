// The log options dialog's handlers.
#include "subdialogs/log_options_dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/window_helpers.h"
#include "files/file_lookup.h"
#include "log/activity_log.h"
#include "settings/setting_table.h"
#include "ui/child_dialog.h"
#include "viewers/text_viewer.h"

namespace kestsss {
namespace {

// The same entry as "Log File": key names match without regard to case.
constexpr char LogFileSettingAsRead[] = "Log file";
constexpr char EmptyLine[] = "\r\n";
constexpr char ClearLogFailedTitle[] = "Clear Log";
constexpr char ViewLogFailedTitle[] = "View Log";

// Selecting this many characters from the start selects the whole text, whatever its length.
constexpr int WholeTextLength = 65000;

std::string PathOf(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

QString TextOf(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// Names are shown and stored in lower case, so the file meant may exist in another spelling,
// or, not existing yet, lie in a directory of another spelling.
std::string ExistingSpelling(const std::string& path) {
    if (std::optional<std::string> found = platform::FindFileIgnoringCase(path)) {
        return *found;
    }
    const std::filesystem::path name(path);
    if (name.has_parent_path() && name.has_filename()) {
        if (std::optional<std::string> directory =
                platform::FindFileIgnoringCase(name.parent_path().string())) {
            return (std::filesystem::path(*directory) / name.filename()).string();
        }
    }
    return path;
}

bool TooBigToView(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > static_cast<std::uintmax_t>(ViewLogSizeLimit);
}

// Creates the file or cuts it to nothing, then writes one empty line. Returns 0 or the error.
int WriteEmptyLog(const std::string& path) {
    // O_NONBLOCK: a FIFO without a reader in place of the log must not hang the dialog.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (::write(fd, EmptyLine, sizeof EmptyLine - 1) !=
        static_cast<ssize_t>(sizeof EmptyLine - 1)) {
        error = errno != 0 ? errno : ENOSPC;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

}  // namespace

void LogOptionsDialog::PrepareLogOptions() {
    CenterWindow(*this);
    browseButton_->resize(browseButton_->width(), logFileField_->height());
    std::string path = ReadSetting(SettingsSection, LogFileSettingAsRead, SettingsFile);
    if (!NamesFile(setting::LogFile, path)) {
        path = DefaultLogPath();
    }
    logFileField_->setText(TextOf(path).toLower());
}

void LogOptionsDialog::SelectWholeLogFile() {
    logFileField_->setSelection(0, WholeTextLength);
}

void LogOptionsDialog::BrowseForLogFile() {
    logFileDialog_->selectFile(TextOf(ExistingSpelling(PathOf(logFileField_->text()))));
    if (logFileDialog_->exec() == QDialog::Accepted && !logFileDialog_->selectedFiles().isEmpty()) {
        logFileField_->setText(logFileDialog_->selectedFiles().constFirst().toLower());
    }
}

void LogOptionsDialog::ViewLog() {
    const std::string path = ExistingSpelling(PathOf(logFileField_->text()));
    if (TooBigToView(path)) {
        QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(TooBigTitle),
                    QString::fromLatin1(TooBigText), QMessageBox::Ok, this)
            .exec();
        return;
    }
    // A missing file goes to the viewer all the same, which says so in its own way.
    const std::string viewer = platform::TextViewerProgram();
    if (!platform::StartTextViewer(viewer, path)) {
        QMessageBox::warning(
            this, QString::fromLatin1(ViewLogFailedTitle),
            QStringLiteral("The text viewer %1 could not be started.").arg(TextOf(viewer)));
    }
}

void LogOptionsDialog::ClearLog() {
    if (QMessageBox::question(
            this, QString::fromLatin1(ClearLogTitle), QString::fromLatin1(ClearLogQuestion),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
        return;
    }
    const std::string typed = PathOf(logFileField_->text());
    const std::string path = ExistingSpelling(typed.empty() ? DefaultLogPath() : typed);
    if (const int error = WriteEmptyLog(path); error != 0) {
        QMessageBox::warning(
            this, QString::fromLatin1(ClearLogFailedTitle),
            QStringLiteral("The log file %1 could not be cleared: %2.")
                .arg(TextOf(path), QString::fromStdString(std::generic_category().message(error))));
    }
}

void LogOptionsDialog::SaveLogFile() {
    WriteSetting(SettingsSection, setting::LogFile.key, PathOf(logFileField_->text().toLower()),
                 SettingsFile);
    close();
}

void LogOptionsDialog::CancelLogOptions() {
    close();
}

void LogOptionsDialog::reject() {
    cancelButton_->click();
}

void LogOptionsDialog::closeEvent(QCloseEvent* event) {
    hide();
    ReturnToOwner(setupDialog_);
    event->accept();
}

}  // namespace kestsss
