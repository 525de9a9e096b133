// The saver window prepared under various settings, looked at through its elements, its run
// state and its pixels.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "x11/cursor.h"
#include "resources/builtin_pictures.h"
#include "saver/saver_window.h"
#include "settings/settings.h"
#include "support/hostile_pictures.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

using Settings = std::vector<std::pair<std::string_view, std::string>>;

QColor PixelAt(QWidget& window, QPoint at) {
    return window.grab().toImage().pixelColor(at);
}

// A point well away from the notice and the picture's start at the left edge.
constexpr QPoint BackgroundPoint{700, 500};

// The pixels of the window outside its notice and its moving picture that are not `colour`.
int OtherColouredPixels(SaverWindow& window, QColor colour) {
    const QImage shot = window.grab().toImage();
    const QRect notice =
        window.FirstRunNotice().isVisible() ? window.FirstRunNotice().geometry() : QRect();
    const QRect picture = window.MovingPicture().geometry();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint at(x, y);
            if (!notice.contains(at) && !picture.contains(at) && shot.pixelColor(at) != colour) {
                ++count;
            }
        }
    }
    return count;
}

int RedPixels(const QImage& area) {
    int count = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor c = area.pixelColor(x, y);
            count += c.red() > 128 && c.green() < 64 && c.blue() < 64 ? 1 : 0;
        }
    }
    return count;
}

bool HasRedText(const QImage& area) {
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QColor c = area.pixelColor(x, y);
            if (c.red() > 128 && c.green() < 64 && c.blue() < 64) {
                return true;
            }
        }
    }
    return false;
}

void SaveBitmap(const std::filesystem::path& path, QSize size, Qt::GlobalColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::white);
    QVERIFY(image.save(QString::fromStdString(path.string()), "BMP"));
}

}  // namespace

class SaverWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempWindowsDir> dir_;
    std::unique_ptr<SaverWindow> window_;

    SaverWindow& Prepare(const Settings& settings) {
        for (const auto& [key, value] : settings) {
            WriteSetting(SettingsSection, key, value, SettingsFile);
        }
        window_ = std::make_unique<SaverWindow>();
        window_->PrepareSaverRun();
        return *window_;
    }

  private slots:
    // The dummy audio driver is a working output device that plays to nowhere.
    void initTestCase() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void init() { dir_ = std::make_unique<test::TempWindowsDir>(); }
    void cleanup() {
        window_.reset();
        while (platform::ShowCursor(true) < 0) {
        }
        dir_.reset();
    }

    void withoutSettingsTheDefaultsRun() {
        SaverWindow& w = Prepare({});
        const RunState& s = w.State();
        QVERIFY(w.FirstRunNotice().isVisible());
        QCOMPARE(w.FirstRunNotice().text(),
                 QStringLiteral("You have not set the options yet.  To do this, select Test or "
                                "Preview.  This message will not appear after you do.  The "
                                "default settings will be used."));
        QCOMPARE(s.StepSize, 5);
        QCOMPARE(
            w.MovingPicture().Picture().toImage(),
            BuiltinMovingPicture().convertToFormat(w.MovingPicture().Picture().toImage().format()));
        QCOMPARE(w.MovingPicture().size(), QSize(100, 125));
        QCOMPARE(w.SecondPicture().size(), QSize(100, 125));
        QVERIFY(!s.PatternMode);
        QVERIFY(!s.LoadInProgress);
        QVERIFY(s.MovingForward);
        QVERIFY(s.BounceDirection >= 1 && s.BounceDirection <= 4);
        QCOMPARE(s.ScreenWidth, w.width());
        QCOMPARE(s.ScreenHeight, w.height());
        QCOMPARE(w.MovingPicture().x(), 0);
        QVERIFY(w.MovingPicture().y() >= 0 && w.MovingPicture().y() < s.ScreenHeight);
        QCOMPARE(PixelAt(w, BackgroundPoint), QColor(Qt::black));
        QVERIFY(HasRedText(w.grab(QRect(8, 8, 353, 41)).toImage()));
        QVERIFY(!w.MusicControl().IsOpen());
        QVERIFY(platform::ShowCursor(true) < 1);  // the pointer was hidden
        platform::ShowCursor(false);
    }

    void theFirstRunNoticeShowsItsWholeText() {
        QLabel& notice = Prepare({}).FirstRunNotice();
        QCOMPARE(notice.pos(), QPoint(8, 8));
        QCOMPARE(notice.width(), 353);
        QVERIFY(notice.height() >= 41);
        // The same text in the same font with room to spare below: every pixel of it,
        // the descenders of the last line too, shows in the notice.
        QLabel unbounded(notice.text());
        unbounded.setFont(notice.font());
        unbounded.setWordWrap(true);
        unbounded.setAlignment(notice.alignment());
        unbounded.setPalette(notice.palette());
        unbounded.setAutoFillBackground(true);
        unbounded.resize(notice.width(), notice.height() + 100);
        QCOMPARE(RedPixels(notice.grab().toImage()), RedPixels(unbounded.grab().toImage()));
    }

    void speed_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("stepSize");
        QTest::addColumn<bool>("notice");
        QTest::newRow("empty") << "" << 5 << true;
        QTest::newRow("zero") << "0" << 5 << false;
        QTest::newRow("twelve") << "12" << 12 << false;
        QTest::newRow("half to even") << "6.5" << 6 << false;
        QTest::newRow("leading blanks") << "  9 px" << 9 << false;
        QTest::newRow("text") << "fast" << 5 << false;
    }
    void speed() {
        QFETCH(QString, speed);
        QFETCH(int, stepSize);
        QFETCH(bool, notice);
        SaverWindow& w = Prepare({{key::Speed, speed.toStdString()}});
        QCOMPARE(w.State().StepSize, stepSize);
        QCOMPARE(w.FirstRunNotice().isVisible(), notice);
    }

    void picturesFromFilesOrBuiltIn() {
        SaveBitmap(dir_->File("big.bmp"), {60, 40}, Qt::blue);
        SaveBitmap(dir_->File("second.bmp"), {30, 20}, Qt::green);
        dir_->Write("broken.bmp", "BM not really a bitmap");
        struct Case {
            std::string picture, picture2;
            QSize movingSize, secondSize;
        };
        const Case cases[] = {
            {"0", "0", {100, 125}, {100, 125}},
            {dir_->File("big.bmp").string(), dir_->File("second.bmp").string(), {60, 40}, {30, 20}},
            {dir_->File("BIG.BMP").string(), "", {60, 40}, {100, 125}},
            {dir_->File("missing.bmp").string(),
             dir_->File("broken.bmp").string(),
             {100, 125},
             {100, 125}},
        };
        for (const Case& c : cases) {
            SaverWindow& w = Prepare({{key::Picture, c.picture}, {key::Picture2, c.picture2}});
            QCOMPARE(w.MovingPicture().size(), c.movingSize);
            QCOMPARE(w.SecondPicture().size(), c.secondSize);
        }
    }

    void soundSwitch_data() {
        QTest::addColumn<QString>("mute");
        QTest::addColumn<bool>("soundOnWithDevice");
        QTest::newRow("True mutes") << "True" << false;
        QTest::newRow("False unmutes") << "False" << true;
        QTest::newRow("lower case changes nothing") << "true" << true;
        QTest::newRow("missing") << "" << true;
    }
    void soundSwitch() {
        QFETCH(QString, mute);
        QFETCH(bool, soundOnWithDevice);
        // The dummy audio driver of the tests is a working output device.
        SaverWindow& w = Prepare({{key::Mute, mute.toStdString()}});
        QCOMPARE(w.State().SoundOn, soundOnWithDevice);
    }

    void background_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<bool>("patternMode");
        QTest::newRow("red") << "255" << QColor(255, 0, 0) << false;
        QTest::newRow("green and blue bytes") << "16776960" << QColor(0, 255, 255) << false;
        QTest::newRow("text is black") << "abc" << QColor(Qt::black) << false;
        QTest::newRow("no colour selected")
            << "No background colour selected" << QColor(Qt::black) << false;
        QTest::newRow("pattern without picture") << "Pattern" << QColor(Qt::black) << true;
    }
    void background() {
        QFETCH(QString, colour);
        QFETCH(QColor, expected);
        QFETCH(bool, patternMode);
        SaverWindow& w = Prepare({{key::Colour, colour.toStdString()},
                                  {key::PatternFile, "No background picture selected"}});
        QCOMPARE(w.State().PatternMode, patternMode);
        // Every pixel outside the notice and the picture, also at the window's far edges.
        QCOMPARE(OtherColouredPixels(w, expected), 0);
    }

    void patternTilesFromTheTopLeftCorner() {
        // A 7 x 5 tile, blue with one white corner pixel: the white pixels mark each tile.
        SaveBitmap(dir_->File("tile.bmp"), {7, 5}, Qt::blue);
        SaverWindow& w = Prepare(
            {{key::Colour, "Pattern"}, {key::PatternFile, dir_->File("tile.bmp").string()}});
        QVERIFY(w.State().PatternMode);
        QCOMPARE(w.TileWidth(), 7);
        QCOMPARE(w.TileHeight(), 5);
        const QImage shot = w.grab().toImage();
        for (QPoint at : {QPoint(700, 500), QPoint(7 * 110, 5 * 110), QPoint(7 * 20, 5 * 60)}) {
            QCOMPARE(shot.pixelColor(at), QColor(Qt::white));
            QCOMPARE(shot.pixelColor(at + QPoint(1, 1)), QColor(Qt::blue));
        }
        const QPoint corner(shot.width() - 1, shot.height() - 1);
        QVERIFY(shot.pixelColor(corner) == QColor(Qt::blue) ||
                shot.pixelColor(corner) == QColor(Qt::white));
    }

    // One metafile as picture, second picture and pattern: decoded once, the three uses share
    // that copy, and it is drawn no larger than the screen it is shown on.
    void oneFileForThreeUsesIsOneScreenSizedCopy() {
        test::WriteBytes(dir_->File("frame.wmf"), test::HugeFrameMetafile());
        const std::string file = dir_->File("frame.wmf").string();
        SaverWindow& w = Prepare({{key::Picture, file},
                                  {key::Picture2, file},
                                  {key::Colour, "Pattern"},
                                  {key::PatternFile, file}});
        const QPixmap& picture = w.MovingPicture().Picture();
        const int side = std::min(w.State().ScreenWidth, w.State().ScreenHeight);
        QCOMPARE(picture.size(), QSize(side, side));
        QCOMPARE(w.SecondPicture().Picture().cacheKey(), picture.cacheKey());
        QCOMPARE(w.PatternTile().Picture().cacheKey(), picture.cacheKey());
    }

    void otherMethodsStartWithoutABounceDirection() {
        SaverWindow& w = Prepare({{key::Method, "Horizontal"}});
        QCOMPARE(w.State().BounceDirection, 0);
    }

    void edgeEventShowsTheSecondPictureDuringThePause() {
        SaveBitmap(dir_->File("second.bmp"), {30, 20}, Qt::green);
        SaverWindow& w = Prepare({{key::Mute, "True"},
                                  {key::Time4Pic2, "0.3"},
                                  {key::Method, "Horizontal"},
                                  {key::Picture2, dir_->File("second.bmp").string()}});
        const QPoint start = w.MovingPicture().pos();
        QSize sizeDuringPause;
        QPoint placeDuringPause;
        QTimer::singleShot(150, [&] {
            sizeDuringPause = w.MovingPicture().size();
            placeDuringPause = w.MovingPicture().pos();
        });
        QElapsedTimer clock;
        clock.start();
        w.EdgeEvent(EdgeMethod::Horizontal);
        QVERIFY(clock.elapsed() >= 290);
        QCOMPARE(sizeDuringPause, QSize(30, 20));
        // The move timer kept ticking during the pause, but no nested step ran.
        QCOMPARE(placeDuringPause, start);
        QCOMPARE(w.MovingPicture().size(), QSize(100, 125));
        QVERIFY(!w.State().EdgeEventInProgress);
    }

    void closeRequestsAreRefused() {
        SaverWindow& w = Prepare({});
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
    }

    void screenResolutionText() {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QString::fromStdString(ScreenResolutionText()),
                 QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    }
};

}  // namespace kestsss

QTEST_MAIN(kestsss::SaverWindowTest)
#include "saver_window_test.moc"
