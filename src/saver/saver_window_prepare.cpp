// The loading of the saver window: the preparation of a whole run.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <charconv>
#include <cstdio>
#include <optional>

#include "audio/audio_output.h"
#include "audio/sound.h"
#include "hosted/host_window.h"
#include "lock/guard_link.h"
#include "lock/run_window.h"
#include "lock/system_modal.h"
#include "lock/window_guard.h"
#include "pictures/picture.h"
#include "program/clock.h"
#include "saver/cover_window.h"
#include "saver/music.h"
#include "saver/saver_window.h"
#include "settings/setting_table.h"
#include "unlock/input_watch.h"
#include "x11/cursor.h"

namespace kestsss {

// The picture of the named file, decoded once for all its uses in the run: the uses share
// one copy. A metafile is drawn no larger than the screen, where all of it is shown.
QPixmap SaverWindow::RunPicture(const std::string& fileName) {
    if (const auto loaded = runPictures_.find(fileName); loaded != runPictures_.end()) {
        return loaded->second;
    }
    QSize screen(state_.ScreenWidth, state_.ScreenHeight);
    const QImage picture = platform::LoadPicture(fileName, screen.isEmpty() ? QSize() : screen);
    QPixmap pixmap = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    runPictures_.emplace(fileName, pixmap);
    return pixmap;
}

namespace {

// Puts a picture that a file gave into the box; a file that gave none leaves the box's own
// picture in place.
template <typename PutPicture>
void PutPictureIfAny(const QPixmap& picture, PutPicture put) {
    if (!picture.isNull()) {
        put(picture);
    }
}

void PutPictureIfAny(PictureBox& box, const QPixmap& picture) {
    PutPictureIfAny(picture, [&box](const QPixmap& loaded) { box.SetPicture(loaded); });
}

// The background colour of a "Colour" text; black where it names none.
QColor BackgroundColourOf(std::string_view text) {
    const Rgb colour = ColourOf(text, Reader::Saver).value_or(Rgb{});
    return QColor(colour.red, colour.green, colour.blue);
}

// The two numbers of a "<width>x<height>" text; nothing when the text is not of that form.
std::optional<std::pair<int, int>> ParseResolution(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    const auto w = std::from_chars(text.data(), text.data() + x, width);
    const auto h = std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    if (w.ec != std::errc() || h.ec != std::errc() || w.ptr != text.data() + x ||
        h.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

}  // namespace

void SaverWindow::PrepareSaverRun() {
    state_.PatternMode = true;
    state_.LoadInProgress = true;

    const bool hosted = platform::RunsInHostWindow();
    if (hosted) {
        ShowInHostWindow();
    } else {
        // The keyboard and the pointer are taken before anything of the run shows, so that
        // no key typed once the screen is covered reaches the desktop behind it.
        // A saver that the guard started again carries on a run that had locked the screen:
        // it does not give the lock up for want of the grab, but goes on trying for it.
        if (!platform::RestartedAfterFault()) {
            platform::OnSysModalRefused([this](platform::HeldDevices held) {
                ReactToRefusedGrab(RunElements(), held.keyboard, held.pointer);
            });
        }
        MakeSystemModal(*this);
        // Maximised over the primary screen (over the whole root window while no screen has
        // a size); no window manager places the window, so its geometry is set first.
        setGeometry(PrimaryScreenArea());
        platform::KeepOnTop(*this, platform::GuardLayer::Saver);
        showFullScreen();

        while (platform::ShowCursor(false) >= 0) {
        }
    }
    // In a host's window the run's screen is that window.
    const std::string resolution =
        hosted ? std::to_string(width()) + "x" + std::to_string(height()) : ScreenResolutionText();
    if (musicControl_.IsOpen()) {
        musicControl_.SetCommand("Close");
    }
    // Every resolution text is measured, also those of screens wider than 9999 pixels.
    if (const auto size = ParseResolution(resolution)) {
        state_.ScreenWidth = ToInt16(size->first);
        state_.ScreenHeight = ToInt16(size->second);
    }

    const std::string speed = ReadSetting(setting::Speed);
    ShowFirstRunNotice(speed.empty());
    state_.StepSize = ToInt16(RoundHalfEven(NumberOr(setting::Speed, speed, Reader::Saver)));

    const std::string picture = ReadSetting(setting::Picture);
    if (NamesFile(setting::Picture, picture)) {
        PutPictureIfAny(RunPicture(picture),
                        [this](const QPixmap& loaded) { SetMovingPicture(loaded); });
    }
    platform::Randomize();
    MovePicture(0, static_cast<int>(platform::Rnd() * state_.ScreenHeight));
    state_.MovingForward = true;
    closeCommandRemoved_ = true;

    const std::string picture2 = ReadSetting(setting::Picture2);
    if (NamesFile(setting::Picture2, picture2)) {
        PutPictureIfAny(*secondPicture_, RunPicture(picture2));
    }
    // The devices are counted only when "Mute" leaves it to them: counting opens the audio
    // output, and loads the audio libraries, which a muted run does without.
    if (const std::optional<bool> mute = FlagValue(ReadSetting(setting::Mute))) {
        state_.SoundOn = !*mute;
    } else {
        state_.SoundOn = platform::waveOutGetNumDevs() > 0;
    }
    // A run without sounds asks nothing of the output at a moment's notice: its music
    // streams in long chunks.
    platform::SetPromptSoundsExpected(state_.SoundOn);

    SetUpBackground();
    // A host's window is the whole of a hosted run's screen; the host covers the rest.
    if (!hosted) {
        CoverOtherScreens();
        FollowScreenChanges();
    }
    StartMusic(musicControl_);

    if (ChoiceOr(setting::Method, ReadSetting(setting::Method), Reader::Saver) ==
        method_choice::Bounce) {
        platform::Randomize();
        state_.BounceDirection = static_cast<std::int16_t>(platform::Rnd() * 4) + 1;
    }
    DrawPictureOnServer();
    // The boxes hold the pictures now; the run's own copies would outlive a later change.
    runPictures_.clear();
    state_.LoadInProgress = false;
    StartStepsOnOwnThread();
}

void SaverWindow::SetUpBackground() {
    const std::string colour = ReadSetting(setting::Colour);
    if (IsPatternColour(colour)) {
        std::string file = ReadSetting(setting::PatternFile);
        if (!NamesFile(setting::PatternFile, file)) {
            file.clear();
            patternTile_->setPalette(QPalette(Qt::black));
        }
        PutPictureIfAny(*patternTile_, RunPicture(file));
        tileWidth_ = patternTile_->width();
        tileHeight_ = patternTile_->height();
        state_.PatternMode = true;
    } else {
        state_.PatternMode = false;
        SetBackgroundColour(BackgroundColourOf(colour));
    }
}

// Below everything of the run, a cover of the whole root window: a monitor that appears
// during the run lies within it and is covered from its first moment, and under a guard it
// is the ground, which covers the screen while the guard's frame is made again. Above it, a
// cover over each other monitor, tiled from that monitor's corner. A display of several X
// screens (":0.1" beside ":0.0") has a cover over each other one, the whole of it, unless the
// guard covers them: the cover alone is enough there, the grab holds the devices whichever
// screen the pointer is on.
std::vector<SaverWindow::CoverPlace> SaverWindow::CoverAreas() const {
    std::vector<CoverPlace> areas;
    if (const QRect root = platform::RootWindowGeometry(); !root.isEmpty()) {
        areas.push_back({root, nullptr});
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> defaultScreen =
        primary != nullptr ? primary->virtualSiblings() : QList<QScreen*>();
    std::vector<QRect> otherScreens;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary || screen->geometry().isEmpty()) {
            continue;
        }
        if (primary == nullptr || defaultScreen.contains(screen)) {
            areas.push_back({screen->geometry(), nullptr});
        } else if (!platform::RunsUnderGuard() &&
                   screen == screen->virtualSiblings().value(0, screen)) {
            // One cover for each other X screen, over its whole root window.
            areas.push_back({screen->virtualGeometry(), screen});
        }
    }
    return areas;
}

void SaverWindow::CoverOtherScreens() {
    const std::vector<CoverPlace> areas = CoverAreas();
    if (areas == coveredAreas_) {
        return;
    }
    const Tiling tiling{patternTile_->Picture(), tileWidth_, tileHeight_, 0, 0};
    // The new covers show before the old ones go, so that no moment leaves a gap.
    std::vector<std::unique_ptr<CoverWindow>> covers;
    for (const CoverPlace& place : areas) {
        auto cover = std::make_unique<CoverWindow>(place.area, BackgroundColour(),
                                                   state_.PatternMode ? &tiling : nullptr, *this,
                                                   place.screen);
        platform::KeepOnTop(
            *cover, covers.empty() ? platform::GuardLayer::Ground : platform::GuardLayer::Backdrop);
        cover->show();
        covers.push_back(std::move(cover));
    }
    coverWindows_.swap(covers);
    coveredAreas_ = areas;
}

void SaverWindow::FollowScreenChanges() {
    const auto coverAgain = [this] { CoverOtherScreens(); };
    // A monitor moved or resized, and the root window resized with them.
    const auto followScreen = [this, coverAgain](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, coverAgain);
        connect(screen, &QScreen::virtualGeometryChanged, this, coverAgain);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        followScreen(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [followScreen, coverAgain](QScreen* screen) {
        followScreen(screen);
        coverAgain();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, coverAgain);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, coverAgain);
    // What Qt does not tell of is seen here.
    connect(&screenCheck_, &QTimer::timeout, this, coverAgain);
    screenCheck_.start(ScreenCheckMilliseconds);
}

// The window goes inside the host's, at its size; the host's window destroyed ends the run,
// as the host's SIGTERM would. One that is gone before the run's window shows in it was no
// window to draw in: the run fails as one that named no window.
void SaverWindow::ShowInHostWindow() {
    const auto goneDuringStart = [this] {
        std::fprintf(stderr,
                     "kestsss: the window %s went away during the start; nothing is drawn\n",
                     platform::WindowIdText(platform::HostWindow()).c_str());
        EndSaverRun(RunElements(), BadHostWindowExitStatus);
    };
    const bool placed = platform::PlaceInHostWindow(*this, [this, goneDuringStart](auto end) {
        if (end == platform::HostWindowEnd::GoneDuringStart) {
            goneDuringStart();
        }
        EndSaverRun(RunElements());
    });
    if (!placed) {
        goneDuringStart();
    }
    FollowStageSize();
    show();
}

QRect PrimaryScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && !screen->geometry().isEmpty()) {
        return screen->geometry();
    }
    return platform::RootWindowGeometry();
}

}  // namespace kestsss
