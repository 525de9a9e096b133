// A save killed at any moment: the setup dialog's save, with every fsync slowed by strace so
// that the kills land inside it, leaves control.ini as it was or as the whole save makes it,
// byte for byte, and nothing beside it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "e2e/child_process.h"
#include "e2e/scratch_dir.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int Kills = 200;
constexpr char SlowFsync[] = "fsync:delay_exit=25000";  // 25 ms, as a slow disk

// A file the save changes in every key of its section and must keep in everything else:
// another section before and after, an unknown key, bytes that are not UTF-8, CR LF lines,
// a pattern as the background.
const std::string OldFile =
    "[Desktop]\r\nWallpaper=(None)\r\n\r\n"
    "[Screen Saver.Kest's]\r\n"
    "Picture=/home/kest/caf\xE9.bmp\r\nSpeed=5\r\nSensitivity=3\r\nPWProtected=0\r\n"
    "Picture2=/home/kest/second.bmp\r\nSound=/home/kest/ow.wav\r\nMute=False\r\n"
    "Method=Bounce\r\nTime4Pic2=2\r\nColour=Pattern\r\nIgnore Mouse=False\r\n"
    "Ignore Keyboard=False\r\nBackground Music File=/home/kest/tune.mid\r\n"
    "Background Music=MIDI\r\nKeep Log=False\r\nPattern File=/home/kest/marble.bmp\r\n"
    "Unknown Key=kept as it is\r\n\r\n"
    "[ScreenSaver]\r\nPassword=kiC\r\n";

std::set<std::string> Entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// The save driver under strace, spoken to through a socket.
class SlowDisk {
  public:
    explicit SlowDisk(const ScratchDir& scratch) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        socket_ = ends[0];
        ChildOptions options;
        options.arguments = {
            "strace",          "-f", "--seccomp-bpf", "-qq", "-o",
            "/dev/null",       "-e", "trace=fsync",   "-e",  std::string("inject=") + SlowFsync,
            SAVE_DRIVER_BINARY};
        options.environment = InheritedEnvironment({"KESTSSS_WINDIR", "QT_QPA_PLATFORM"});
        options.environment.push_back("KESTSSS_WINDIR=" + scratch.WindowsDir().string());
        options.environment.push_back("QT_QPA_PLATFORM=offscreen");
        options.outputFile = scratch.File("driver.out");
        options.passedDescriptor = ends[1];
        driver_ = std::make_unique<ChildProcess>(options);
        ::close(ends[1]);
    }
    ~SlowDisk() { ::close(socket_); }
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    void Send(const std::string& command) const {
        const std::string line = command + "\n";
        ASSERT_EQ(::write(socket_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // The next line the driver answers; "" when none comes in time.
    std::string NextLine() {
        while (pending_.find('\n') == std::string::npos) {
            pollfd ready{socket_, POLLIN, 0};
            if (::poll(&ready, 1, 20000) != 1)
                return "";
            char bytes[256];
            const ssize_t count = ::read(socket_, bytes, sizeof bytes);
            if (count <= 0)
                return "";
            pending_.append(bytes, static_cast<size_t>(count));
        }
        const size_t end = pending_.find('\n');
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }

  private:
    int socket_ = -1;
    std::unique_ptr<ChildProcess> driver_;
    std::string pending_;
};

// Starts one save; the process id of the child that runs it.
pid_t StartSave(SlowDisk& disk) {
    disk.Send("save");
    const std::string started = disk.NextLine();
    if (!started.starts_with("saving "))
        return 0;
    return static_cast<pid_t>(std::stol(started.substr(7)));
}

// Waits for the save's end; whether it answered "saved" first.
bool SaveEnded(SlowDisk& disk) {
    bool saved = false;
    for (std::string line = disk.NextLine(); line != "ended"; line = disk.NextLine()) {
        if (line.empty())
            throw std::runtime_error("the save driver stopped answering");
        saved = saved || line == "saved";
    }
    return saved;
}

TEST(SaveKilledHalfWay, LeavesTheOldFileOrTheNewOneWholeAndNothingBeside) {
    ScratchDir scratch;
    const fs::path file = scratch.WindowsDir() / "control.ini";
    WriteWholeFile(file, OldFile);
    SlowDisk disk(scratch);
    ASSERT_EQ(disk.NextLine(), "ready") << "the save driver did not start; is strace installed?";

    // The new file, from a save left to its end, and how long a save lasts on this disk.
    const auto saveStart = std::chrono::steady_clock::now();
    ASSERT_NE(StartSave(disk), 0);
    ASSERT_TRUE(SaveEnded(disk));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - saveStart);
    const std::string newFile = ReadWholeFile(file).value_or("");
    ASSERT_NE(newFile, OldFile);
    ASSERT_NE(newFile.find("Colour=Pattern\r\n"), std::string::npos) << newFile;
    ASSERT_NE(newFile.find("Unknown Key=kept as it is\r\n"), std::string::npos) << newFile;

    std::mt19937 random(22);
    int oldFiles = 0;
    int newFiles = 0;
    int killedInside = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        WriteWholeFile(file, OldFile);
        const pid_t saver = StartSave(disk);
        ASSERT_NE(saver, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % saveTime.count()));
        ::kill(saver, SIGKILL);
        killedInside += SaveEnded(disk) ? 0 : 1;
        const std::string after = ReadWholeFile(file).value_or("(missing)");
        ASSERT_TRUE(after == OldFile || after == newFile) << "kill " << kill << " left:\n" << after;
        (after == OldFile ? oldFiles : newFiles) += 1;
        ASSERT_EQ(Entries(scratch.WindowsDir()), std::set<std::string>{"control.ini"})
            << "kill " << kill;
    }
    std::cout << "one save: " << saveTime.count() / 1000 << " ms; " << Kills << " kills, "
              << killedInside << " before the save returned: " << oldFiles << " old files, "
              << newFiles << " new ones\n";
    // Most kills must land inside the save, or the test shows nothing.
    EXPECT_GT(killedInside, Kills / 2);
}

}  // namespace
}  // namespace kestsss::e2e
