#include "pictures/picture_cage.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/file_lookup.h"
#include "pictures/metafile_checks.h"
#include "program/program_end.h"

extern char** environ;

namespace kestsss::platform {
namespace {

using Clock = std::chrono::steady_clock;

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow
// memory, so an address-space limit stops an instrumented helper before it starts. There
// the helper is bounded by the sanitizer's allocator instead: an allocation above the limit
// fails as it would under the address-space limit, and a process whose resident size grows
// past it is ended.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTSSS_SHADOW_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTSSS_SHADOW_MEMORY 1
#endif
#ifdef KESTSSS_SHADOW_MEMORY
constexpr bool HasShadowMemory = true;
#else
constexpr bool HasShadowMemory = false;
#endif

// The sanitizer options that bound an instrumented helper, after those the caller set.
void BoundBySanitizer(std::vector<std::string>& environment) {
    const std::string megabytes = std::to_string(MetafileHelperAddressSpace >> 20);
    const std::string bounds = "allocator_may_return_null=1:max_allocation_size_mb=" + megabytes +
                               ":hard_rss_limit_mb=" + megabytes;
    for (const char* name : {"ASAN_OPTIONS=", "TSAN_OPTIONS="}) {
        const auto set = std::find_if(
            environment.begin(), environment.end(),
            [name](const std::string& variable) { return variable.starts_with(name); });
        if (set == environment.end())
            environment.push_back(name + bounds);
        else
            *set += ":" + bounds;
    }
}

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// The helper's input: an unnamed file in memory, so that writing it never waits for the
// helper to read.
std::optional<int> InputFile(const QByteArray& data) {
    const int fd = memfd_create("kestsss-metafile-input", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n =
            write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n <= 0) {
            close(fd);
            return std::nullopt;
        }
        written += n;
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Everything the child needs is made before the fork: after it, in a process with other
// threads, only system calls are safe.
struct HelperLaunch {
    std::string path;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

HelperLaunch PrepareLaunch(QSize shownAt) {
    HelperLaunch launch;
    launch.path = ProgramHelperPath(MetafileHelperName);
    if (shownAt.width() > 0 && shownAt.height() > 0)
        launch.arguments = {std::to_string(shownAt.width()), std::to_string(shownAt.height())};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "QT_QPA_PLATFORM=", 16) != 0)
            launch.environment.emplace_back(*variable);
    }
    // The helper draws into an image only; it never talks to the X server.
    launch.environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    if (HasShadowMemory)
        BoundBySanitizer(launch.environment);
    launch.argv = {launch.path.data()};
    for (std::string& argument : launch.arguments)
        launch.argv.push_back(argument.data());
    launch.argv.push_back(nullptr);
    for (std::string& variable : launch.environment)
        launch.envp.push_back(variable.data());
    launch.envp.push_back(nullptr);
    return launch;
}

[[noreturn]] void BecomeHelper(const HelperLaunch& launch, int input, int output) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!HasShadowMemory) {
        const rlimit addressSpace{MetafileHelperAddressSpace, MetafileHelperAddressSpace};
        setrlimit(RLIMIT_AS, &addressSpace);
    }
    const rlim_t seconds = MetafileHelperMilliseconds / 1000 + 1;
    const rlimit cpu{seconds, seconds};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const int quiet = open("/dev/null", O_WRONLY);
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0 || quiet < 0 || dup2(quiet, 2) < 0)
        _exit(127);
    // Nothing else of the program's (its X connection, say) goes into the helper.
    close_range(3, ~0U, 0);
    execve(launch.path.c_str(), launch.argv.data(), launch.envp.data());
    _exit(127);
}

// Reads what the helper writes until it closes its end, the deadline passes or the program
// ends; whether it closed its end in time.
bool ReadUntilClosed(int fd, QByteArray& into, qsizetype most, Clock::time_point deadline) {
    constexpr int SliceMilliseconds = 20;
    char buffer[65536];
    while (!ProgramEnding()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1,
                 static_cast<int>(std::min<long long>(left.count(), SliceMilliseconds))) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        if (into.size() + n > most)
            return false;
        into.append(buffer, n);
    }
    return false;
}

}  // namespace

QImage RenderInHelper(const QByteArray& data, QSize shownAt) {
    const std::optional<int> inputFd = InputFile(data);
    if (!inputFd)
        return {};
    const Descriptor input(*inputFd);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    Descriptor fromHelper(pipeFds[0]);
    Descriptor toParent(pipeFds[1]);
    const HelperLaunch launch = PrepareLaunch(shownAt);
    const auto deadline = Clock::now() + std::chrono::milliseconds(MetafileHelperMilliseconds);
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0)
        BecomeHelper(launch, input.Get(), toParent.Get());
    toParent.Reset();
    constexpr qsizetype Largest =
        12 + qsizetype{MetafileImageLargestSide} * MetafileImageLargestSide * 4;
    QByteArray output;
    const bool complete = ReadUntilClosed(fromHelper.Get(), output, Largest, deadline);
    if (!complete)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ImageFromHelperOutput(output);
}

QImage ImageFromHelperOutput(const QByteArray& output) {
    constexpr qsizetype HeaderBytes = 12;
    if (output.size() < HeaderBytes || std::memcmp(output.constData(), MetafileImageTag, 4) != 0)
        return {};
    const uint32_t width = qFromLittleEndian<quint32>(output.constData() + 4);
    const uint32_t height = qFromLittleEndian<quint32>(output.constData() + 8);
    if (width == 0 || height == 0 || width > MetafileImageLargestSide ||
        height > MetafileImageLargestSide)
        return {};
    const qsizetype pixelBytes = qsizetype{width} * qsizetype{height} * 4;
    if (output.size() != HeaderBytes + pixelBytes)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y), output.constData() + HeaderBytes + qsizetype{y} * width * 4,
                    size_t{width} * 4);
    }
    return image;
}

QImage RenderMetafile(const QByteArray& data, QSize shownAt) {
    if (!MetafilePassesChecks(data))
        return {};
    return RenderInHelper(data, shownAt);
}

}  // namespace kestsss::platform
