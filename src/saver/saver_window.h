// The full-screen window of a saver run, with every element that the run uses.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/end_run.h"
#include "lock/reboot_blocker.h"
#include "motion/animation.h"
#include "motion/run_state.h"
#include "music/music_control.h"
#include "program/tick_thread.h"
#include "saver/picture_box.h"
#include "x11/server_picture.h"

class QLabel;
class QScreen;

namespace kestsss {

class CoverWindow;
struct SettingRow;

inline constexpr int MoveIntervalMilliseconds = 10;
// Monitors that change are covered as soon as Qt tells of it (RandR's events), and within
// this time when it does not.
inline constexpr int ScreenCheckMilliseconds = 1000;

// "Kest's Screen Saver I": covers the primary screen, topmost, borderless and out of the
// window manager's reach; the root window and other screens are covered by plain windows of
// the same background for the length of the run. In a host's window it fills that window
// instead, and nothing else.
class SaverWindow : public QWidget, private Stage {
  public:
    SaverWindow();
    ~SaverWindow() override;

    // The opening handler: prepares the whole run before the first movement step.
    void PrepareSaverRun();

    RunState& State() override { return state_; }
    const RunState& State() const { return state_; }

    // Elements, by their names.
    platform::RebootBlocker& RebootBlocker() { return rebootBlocker_; }
    PictureBox& PatternTile() { return *patternTile_; }
    platform::MusicControl& MusicControl() { return musicControl_; }
    PictureBox& HoldPicture() { return *holdPicture_; }
    PictureBox& SecondPicture() { return *secondPicture_; }
    // Ticks while Qt draws the moving picture as a widget; the step thread ticks in its
    // place while the X server draws it.
    QTimer& MoveTimer() { return moveTimer_; }
    PictureBox& MovingPicture() { return *movingPicture_; }
    QLabel& FirstRunNotice() { return *firstRunNotice_; }
    // What the end of this window's run gives back.
    SaverRunElements RunElements() { return {musicControl_, rebootBlocker_}; }

    QColor BackgroundColour() const;
    int TileWidth() const { return tileWidth_; }
    int TileHeight() const { return tileHeight_; }

    // Null while the X server draws the background: Qt then keeps no image of the window.
    QPaintEngine* paintEngine() const override;

    // The movement step of one timer tick.
    void MoveTick();
    // The reaction at a screen edge: on the user-interface thread, whichever thread the
    // step runs on.
    void EdgeEvent(EdgeMethod method) override;
    // Puts the moving picture at this place, as a movement step does.
    void MovePicture(int left, int top) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Input (saver_window_input.cpp): the window and its moving picture end the run or open
    // the password prompt through the input watch.
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ReactToMouseButton();
    void ReactToKey(const QKeyEvent& event);
    void ReactWhileEnabled(const SettingRow& ignoreFlag);

    // Stage: the moving picture's place and size.
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    QRect PictureArea() const;
    // Puts a picture into MovingPicture, which takes its size.
    void SetMovingPicture(const QPixmap& picture);
    // Once the run is prepared: the steps start on a thread of their own when the server
    // draws the picture.
    void StartStepsOnOwnThread();

    // A run in a host's window (run_window.h): the window goes inside it, at its size.
    void ShowInHostWindow();
    // The window's size becomes the size of the steps' screen at the next step; TakeStageSize
    // takes it, at the start of a step.
    void FollowStageSize();
    void TakeStageSize();

    QPixmap RunPicture(const std::string& fileName);
    void ShowFirstRunNotice(bool shown);
    void MeasureWindow();
    void TilePattern(const QRect& area);
    void SetBackgroundColour(QColor colour);
    void SetUpBackground();
    // Where a cover goes: an area of the default X screen (`screen` null), or the whole of
    // another X screen of the display.
    struct CoverPlace {
        QRect area;
        QScreen* screen = nullptr;
        bool operator==(const CoverPlace&) const = default;
    };
    // Covers the root window, every other monitor and every other X screen, again whenever
    // they change.
    void CoverOtherScreens();
    std::vector<CoverPlace> CoverAreas() const;
    void FollowScreenChanges();
    // Paints what changed at once and sends it to the display, for the edge sound blocks.
    void ShowNow(const QRect& changedArea);
    // On an X server the moving picture is drawn by the server over a copy of the window's
    // backdrop, and its widget only keeps the picture, place and size.
    void DrawPictureOnServer();
    // Without fixed elements the server also draws the background, on every exposure.
    void LetServerDrawBackground();
    platform::Backdrop Backdrop();
    QImage PatternTileOverBackground() const;
    QRect TiledArea() const;
    // The window's pixels in `area` (its background and its children there), as drawn.
    QImage RenderedArea(const QRect& area);
    void PresentPicture();

    RunState state_;
    platform::RebootBlocker rebootBlocker_;
    PictureBox* patternTile_;
    platform::MusicControl musicControl_;
    PictureBox* holdPicture_;
    PictureBox* secondPicture_;
    QTimer moveTimer_;
    PictureBox* movingPicture_;
    QLabel* firstRunNotice_;

    int tileWidth_ = 0;
    int tileHeight_ = 0;
    int windowWidthPixels_ = 0;
    int windowHeightPixels_ = 0;
    bool closeCommandRemoved_ = false;
    std::vector<std::unique_ptr<CoverWindow>> coverWindows_;
    std::vector<CoverPlace> coveredAreas_;
    QTimer screenCheck_;
    std::unique_ptr<platform::ServerPicture> serverPicture_;
    // The pictures decoded while the run is prepared, by file name.
    std::map<std::string, QPixmap> runPictures_;
    bool backgroundDrawnByServer_ = false;
    // Where MovingPicture stands and how large it is, each as two 32-bit halves of one word:
    // written by the steps, which may run on the step thread, and read by the input handlers
    // and the redraw after an exposure, none of which takes a lock for it.
    std::atomic<std::uint64_t> picturePlace_ = 0;
    std::atomic<std::uint64_t> pictureSize_ = 0;
    // The size of a host's window, written when it changes and taken by the next step.
    std::mutex stageSizeLock_;
    QSize stageSize_;
    bool stageSizeChanged_ = false;
    // Made last, stopped first: its ticks use everything above.
    platform::TickThread stepThread_;
};

}  // namespace kestsss

namespace kestsss {

// The primary screen's area, or the root window's while the primary screen has no size.
QRect PrimaryScreenArea();

// The primary screen's size as "<width>x<height>", for example "640x480".
std::string ScreenResolutionText();

// No other window can be activated while `window` exists.
void MakeSystemModal(QWidget& window);

}  // namespace kestsss
