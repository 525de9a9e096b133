/*
 * Reads text off the screen by running tesseract on a capture, and looks up processes in /proc.
 * For text, the capture is enlarged with smoothing, saved as a PPM file and handed to tesseract as
 * a child process; the text file it leaves is read back with its blanks collapsed. The process
 * lookups read /proc afresh on each call, so an answer can be out of date as soon as it is
 * returned.
 */
#include "e2e/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "e2e/child_process.h"
#include "e2e/scratch_dir.h"
#include "e2e/x_server.h"

namespace kestsss::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::optional<ProcessEntry> ReadProcess(const fs::path& statFile, pid_t parent) {
    std::ifstream in(statFile);
    std::string stat;
    // A process may end between the listing of /proc and this read; it then counts as no child.
    if (!std::getline(in, stat)) {
        return std::nullopt;
    }
    // "PID (NAME) STATE PPID ...": the name may hold blanks and parentheses.
    const auto open = stat.find('(');
    // The last parenthesis ends the name, whatever the name holds: "12 (a) b) S 7" gives the name
    // "a) b", state S and parent 7.
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(stat.substr(close + 2));
    char state = '?';
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent) {
        return std::nullopt;
    }
    return ProcessEntry{std::stoi(stat.substr(0, open)), state,
                        stat.substr(open + 1, close - open - 1)};
}

// `shot` enlarged `scale` times, each new pixel blended from the four nearest old ones:
// OCR misreads the squares of a bitmap font's pixels ("Y" as a quote, "1" as "7").
Screenshot Enlarged(const Screenshot& shot, int scale) {
    const Box& area = shot.Area();
    // Blending at the rim asks for neighbours one pixel outside the shot; clamping repeats the
    // edge pixel there.
    const auto at = [&](int x, int y) {
        return shot.At(area.left + std::clamp(x, 0, area.width - 1),
                       area.top + std::clamp(y, 0, area.height - 1));
    };
    const auto blend = [](double a, double b, double t) { return a + (b - a) * t; };
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width * area.height * scale * scale));
    for (int y = 0; y < area.height * scale; ++y) {
        // Old and new pixels are matched by their centres. At scale 2, new rows 0 and 1 lie at
        // -0.25 and 0.25, so y0 is -1 and 0, and ty 0.75 and 0.25. A plain cast instead of floor
        // would round -0.25 to 0 and make ty negative. At scale 1 the weights are 0 and the
        // picture stays as it was.
        const double sourceY = (y + 0.5) / scale - 0.5;
        const int y0 = static_cast<int>(std::floor(sourceY));
        const double ty = sourceY - y0;
        for (int x = 0; x < area.width * scale; ++x) {
            const double sourceX = (x + 0.5) / scale - 0.5;
            const int x0 = static_cast<int>(std::floor(sourceX));
            const double tx = sourceX - x0;
            const Rgb corners[] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
            const auto channel = [&](std::uint8_t Rgb::*c) {
                const double top = blend(corners[0].*c, corners[1].*c, tx);
                const double bottom = blend(corners[2].*c, corners[3].*c, tx);
                return static_cast<std::uint8_t>(std::lround(blend(top, bottom, ty)));
            };
            pixels.push_back({channel(&Rgb::r), channel(&Rgb::g), channel(&Rgb::b)});
        }
    }
    return Screenshot(Box{0, 0, area.width * scale, area.height * scale}, std::move(pixels));
}

}  // namespace

std::string ReadScreenText(const XServer& server, const Box& area, const fs::path& base,
                           int scale) {
    Enlarged(server.Capture(area), scale).Save(base.string() + ".ppm");
    ChildOptions options;
    // The last argument is the output name without its ending; tesseract adds ".txt" itself.
    options.arguments = {"tesseract", base.string() + ".ppm", base.string()};
    // One thread: tests run side by side, and one screenshot reads fastest alone.
    options.environment = InheritedEnvironment({"OMP_THREAD_LIMIT"});
    options.environment.push_back("OMP_THREAD_LIMIT=1");
    const auto status = RunToEnd(options, 30s);
    if (!status || !status->exited || status->code != 0) {
        // Marks the test as failed but lets it go on, with an empty text.
        ADD_FAILURE() << "tesseract could not read " << base << ".ppm";
        return "";
    }
    const std::string text = ReadWholeFile(base.string() + ".txt").value_or("");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::vector<ProcessEntry> ChildrenOf(pid_t parent) {
    std::vector<ProcessEntry> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // In /proc only the directories of processes have names made up of digits alone.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        if (auto child = ReadProcess(entry.path() / "stat", parent)) {
            children.push_back(*child);
        }
    }
    return children;
}

bool ProcessExists(pid_t pid) {
    return fs::exists("/proc/" + std::to_string(pid));
}

}  // namespace kestsss::e2e
