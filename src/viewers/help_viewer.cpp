#include "viewers/help_viewer.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <csignal>

#include "files/file_lookup.h"

namespace kestsss::platform {
namespace {

// How long Assistant may take to start, and to end once asked to.
constexpr int StartTimeoutMs = 5000;
constexpr int EndTimeoutMs = 3000;

struct RunningViewer {
    QPointer<QProcess> process;
    std::string collectionFile;
};

RunningViewer& Viewer() {
    static RunningViewer viewer;
    return viewer;
}

bool Running(const QProcess* process) {
    return process != nullptr && process->state() != QProcess::NotRunning;
}

// The viewer ends with the program, also when the program dies without asking it to.
void EndWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

QProcess* NewViewerProcess(const std::string& program, const std::string& collectionFile) {
    // A child of the application object: destroying the application ends the viewer too.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QString::fromStdString(program));
    process->setArguments({QStringLiteral("-collectionFile"),
                           QString::fromStdString(collectionFile),
                           QStringLiteral("-enableRemoteControl")});
    // What Assistant reports goes where the program's own messages go.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setChildProcessModifier(EndWithParent);
    return process;
}

}  // namespace

std::optional<std::string> HelpViewerProgram() {
    const QString besideQt =
        QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/assistant");
    if (IsRegularFile(besideQt.toStdString()))
        return besideQt.toStdString();
    for (const char* name : {"assistant-qt6", "assistant"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found.toStdString();
    }
    return std::nullopt;
}

bool HelpViewerShows(const std::string& collectionFile) {
    return Running(Viewer().process) && Viewer().collectionFile == collectionFile;
}

bool StartHelpViewer(const std::string& program, const std::string& collectionFile,
                     std::function<void()> failed) {
    EndHelpViewer();
    QProcess* process = NewViewerProcess(program, collectionFile);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode != 0 && failed)
                             failed();
                     });
    process->start();
    if (!process->waitForStarted(StartTimeoutMs)) {
        delete process;
        return false;
    }
    Viewer() = {process, collectionFile};
    return true;
}

void SendToHelpViewer(const QString& commands) {
    QProcess* process = Viewer().process;
    if (!Running(process))
        return;
    process->write((commands + QLatin1Char('\n')).toUtf8());
    process->waitForBytesWritten(EndTimeoutMs);
}

void EndHelpViewer() {
    QProcess* process = Viewer().process;
    Viewer() = {};
    if (process == nullptr)
        return;
    // Ended on request: not a failure to report.
    QObject::disconnect(process, &QProcess::finished, nullptr, nullptr);
    if (!Running(process)) {
        // It may be reporting its own end right now, further up the stack.
        process->deleteLater();
        return;
    }
    process->closeWriteChannel();
    process->terminate();
    if (!process->waitForFinished(EndTimeoutMs)) {
        process->kill();
        process->waitForFinished(EndTimeoutMs);
    }
    delete process;
}

std::optional<long long> HelpViewerProcessId() {
    QProcess* process = Viewer().process;
    if (!Running(process))
        return std::nullopt;
    return process->processId();
}

}  // namespace kestsss::platform
