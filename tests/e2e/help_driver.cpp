// A stand-in for the setup dialog as far as help goes: a real window with a text field and a
// File menu, whose help routines the tests call by writing commands to its standard input
// (or to the descriptor named by its one argument). It answers "done <command>" on standard
// output once a command has run.
//
//   contents | search | helponhelp | context N | close | pid | quit
//   f1context N    (F1 in the window opens topic N from now on)
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "ui/help_access.h"
#include "viewers/help_viewer.h"

namespace {

using kestsss::CloseHelp;

// The window whose F1 topic "f1context" changes.
QWidget* DriverWindow = nullptr;

void ReportProcessId() {
    const auto pid = kestsss::platform::HelpViewerProcessId();
    std::printf("pid %lld\n", pid ? *pid : 0LL);
}

const std::map<std::string, std::function<void()>> Commands{
    {"contents", kestsss::ShowHelpContents},
    {"search", kestsss::ShowHelpSearch},
    {"helponhelp", kestsss::ShowHelpOnHelp},
    {"close", CloseHelp},
    {"pid", ReportProcessId},
    {"quit",
     [] {
         CloseHelp();
         QApplication::quit();
     }},
};

void Run(const std::string& line) {
    int number = 0;
    if (std::sscanf(line.c_str(), "context %d", &number) == 1) {
        kestsss::ShowHelpContext(number);
    } else if (std::sscanf(line.c_str(), "f1context %d", &number) == 1) {
        kestsss::SetHelpContext(*DriverWindow, number);
    } else if (const auto found = Commands.find(line); found != Commands.end()) {
        found->second();
    }
    std::printf("done %s\n", line.c_str());
    std::fflush(stdout);
}

// Reads what has arrived on `descriptor` and runs every complete line.
void ReadCommands(int descriptor, std::string& pending) {
    char buffer[256];
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count <= 0) {
        QApplication::quit();
        return;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        Run(line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int descriptor = argc > 1 ? std::atoi(argv[1]) : STDIN_FILENO;

    QWidget window;
    DriverWindow = &window;
    window.setWindowTitle(QStringLiteral("Help Driver"));
    auto* layout = new QVBoxLayout(&window);
    auto* menuBar = new QMenuBar(&window);
    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(QStringLiteral("E&xit"), &application, &QApplication::quit);
    layout->setMenuBar(menuBar);
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("TextField"));
    layout->addWidget(field);
    window.setGeometry(20, 20, 300, 120);

    // What the setup dialog does when it opens.
    kestsss::InitHelp(window);
    kestsss::SetHelpContext(window, kestsss::help_context::SetupDialog);
    kestsss::SetHelpContext(*fileMenu, kestsss::help_context::FileMenu);

    window.show();
    window.activateWindow();
    field->setFocus();

    std::string pending;
    QSocketNotifier commands(descriptor, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated,
                     [descriptor, &pending] { ReadCommands(descriptor, pending); });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
