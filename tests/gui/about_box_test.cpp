// The About box shown from a stand-in setup dialog: its design, the nine cells, the note,
// the advertisement, and its two ways out with what each leaves of the box.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

#include "about/about_box.h"
#include "about/system_information.h"
#include "next_modal.h"
#include "settings/settings.h"
#include "stand_in_setup.h"
#include "ui/child_dialog.h"

namespace kestsss {

using test::AnswerNextBox;
using test::SeenBox;

class AboutBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StandInSetup> setup_;
    // A QPointer turns null by itself when the box is deleted, so a test can ask whether the box
    // still exists without touching freed memory, and deleting it in cleanup() does nothing once
    // the box is gone.
    QPointer<AboutBox> held_;

    // The setup dialog's side: shown without giving it the focus, the setup dialog disabled.
    AboutBox& Show() {
        AboutBox& box = AboutBoxToShow(held_, setup_->Window());
        ShowChildDialog(setup_->Window(), box, ChildFocus::NotGiven);
        // Stops the whole test program on failure: QVERIFY would return without a value, which a
        // function giving back a reference cannot do.
        if (!QTest::qWaitForWindowExposed(&box)) {
            qFatal("the About box did not show");
        }
        return box;
    }

    // QVERIFY leaves only the function it stands in, so by default a failure here is recorded but
    // the calling test goes on with its next line.
    void VerifyBackInSetup() { QVERIFY(setup_->HasControlAgain()); }

  private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so no box
    // carries over.
    void init() {
        setup_ = std::make_unique<test::StandInSetup>();
        QVERIFY(setup_->Open());
    }
    void cleanup() {
        delete held_;
        setup_.reset();
    }

    void designedElements() {
        AboutBox& box = Show();
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.size(), QSize(393, 272));
        // Equal smallest and largest sizes are what keeps the window from being resized.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QVERIFY(!box.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(box.palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        const QPoint offCentre =
            box.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
        // Centred by its inner size before it shows: the frame adds its width on one side.
        QVERIFY(qAbs(offCentre.x()) <= 3 && qAbs(offCentre.y()) <= 3);
        QCOMPARE(box.ThanksButton().text(), QStringLiteral("Thanks For Telling Me!!!"));
        QCOMPARE(box.ThanksButton().geometry(), QRect(8, 232, 377, 33));
        QVERIFY(box.ThanksButton().isDefault());
        QCOMPARE(box.ScrambledTextLabel().geometry(), QRect(16, 40, 361, 57));

        // The note comes out of its scrambled form as readable text of about 200 characters.
        const QString note = box.ScrambledTextLabel().text();
        QVERIFY2(note.startsWith(QStringLiteral("Thanks for running Kest's Screen Saver!")),
                 qPrintable(note));
        QVERIFY(note.size() > 150 && note.size() < 250);
        // The range runs from the space (0x20) to the tilde (0x7E), so a character unscrambled
        // into a control code or out of ASCII fails the match.
        QVERIFY(note.contains(QRegularExpression(QStringLiteral("^[ -~]+$"))));
    }

    void theNineCells() {
        AboutBox& box = Show();
        // Column by column: the place, the caption and the form of the value. Values that
        // move from moment to moment are checked by their form.
        const struct {
            QRect place;
            QString text;  // a pattern
        } cells[] = {
            {{8, 128, 121, 33}, "CPU: " + QRegularExpression::escape(CpuTypeText())},
            {{8, 160, 121, 33}, "DOS Version: " + QRegularExpression::escape(DosVersionText())},
            {{8, 192, 121, 33}, "Free GDI: \\d{1,3}%"},
            {{136, 128, 121, 33}, "Free Heap: [\\d\\W]*K"},
            {{136, 160, 121, 33}, "Free System Resources: \\d{1,3}%"},
            {{136, 192, 121, 33}, "Free User Resources: \\d{1,3}%"},
            {{264, 128, 121, 33}, "Math Coprocessor: " + CoprocessorText()},
            {{264, 160, 121, 33},
             "Windows Version: " + QRegularExpression::escape(WindowsVersionText())},
            {{264, 192, 121, 33}, "Windows Mode: Enhanced"},
        };
        // The index goes down one column before the next, so cell 3 is Free Heap, at the top of
        // the middle column. The table needs a row for each index below InformationCellCount.
        for (int i = 0; i < InformationCellCount; ++i) {
            QCOMPARE(box.InformationCell(i).geometry(), cells[i].place);
            // Anchored, the pattern has to cover the whole text: "Free GDI: 45% left" would fail
            // although it contains a match.
            const QRegularExpression form(QRegularExpression::anchoredPattern(cells[i].text));
            QVERIFY2(form.match(box.InformationCell(i).text()).hasMatch(),
                     qPrintable(box.InformationCell(i).text()));
        }

        // Each cell shows its text: dark pixels on the grey inside every cell's place.
        const QImage shown = box.grab().toImage();
        for (int i = 0; i < InformationCellCount; ++i) {
            // The cell's geometry serves directly as pixel coordinates in the grab, which holds
            // while the cells are direct children of the box and the device pixel ratio is 1.
            const QRect place = box.InformationCell(i).geometry();
            int dark = 0;
            // QRect's bottom() and right() are the last row and column inside, hence <=: the first
            // cell covers y 128 to 160 and x 8 to 128.
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); ++x) {
                    // The background 0xC0 has a grey value of 192, far above 96, so bare
                    // background adds nothing to the count.
                    dark += qGray(shown.pixel(x, y)) < 96 ? 1 : 0;
                }
            }
            QVERIFY2(dark > 20, qPrintable(box.InformationCell(i).text()));
        }
        if (const QString saveTo = qEnvironmentVariable("KESTSSS_ABOUT_SCREENSHOT");
            !saveTo.isEmpty()) {
            QVERIFY(shown.save(saveTo));
        }
    }

    void theButtonHidesAndKeeps() {
        AboutBox& first = Show();
        QVERIFY(!setup_->Window().isEnabled());
        // Free heap moves from moment to moment, so the same text after the second Show() speaks
        // for a kept value and not a new reading.
        const QString heap = first.InformationCell(3).text();
        QTest::mouseClick(&first.ThanksButton(), Qt::LeftButton);
        VerifyBackInSetup();
        QVERIFY(!held_.isNull());
        QVERIFY(!first.isVisible());
        // Shown again, it is the same box with the information of its making.
        AboutBox& again = Show();
        QCOMPARE(&again, &first);
        QCOMPARE(again.InformationCell(3).text(), heap);
        QVERIFY(!setup_->Window().isEnabled());
        QTest::keyClick(&again, Qt::Key_Escape);
        VerifyBackInSetup();
        QVERIFY(!again.isVisible());
        QVERIFY(!held_.isNull());
    }

    void theCloseCommandDiscards() {
        AboutBox& first = Show();
        const QPointer<AboutBox> watched = &first;
        // Closing the QWindow goes the way of a window manager's close. The box is deleted by it,
        // so the reference `first` must not be used afterwards.
        first.windowHandle()->close();
        VerifyBackInSetup();
        QVERIFY(watched.isNull());
        QVERIFY(held_.isNull());
        AboutBox& fresh = Show();
        // A new box may get the address of the deleted one, so comparing addresses as in
        // theButtonHidesAndKeeps() would prove nothing here.
        QVERIFY(fresh.isVisible());
        QVERIFY(!setup_->Window().isEnabled());
    }

    void theAdvertisement_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("address");
        QTest::newRow("no setting") << ""
                                    << "https://kestsss.example.org/";
        QTest::newRow("a chosen address") << "https://example.net/kest/"
                                          << "https://example.net/kest/";
    }
    void theAdvertisement() {
        QFETCH(QString, setting);
        QFETCH(QString, address);
        // Written before the box is made, so the setting is in place whether it is read then or at
        // the click.
        WriteSetting(SettingsSection, "Advertisement Address", setting.toStdString(), SettingsFile);
        AboutBox& box = Show();
        SeenBox seen;
        // Set up before the click, because a modal message box would hold the click until
        // something answers it.
        auto answer = AnswerNextBox(seen, QMessageBox::Ok);
        QTest::mouseClick(&box.ProductLineLabel(), Qt::LeftButton);
        QVERIFY(answer->Seen());
        QCOMPARE(seen.title, QStringLiteral("Advertisement"));
        QCOMPARE(seen.text, "Be sure to check out some other programs written by me at " + address);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, QMessageBox::Ok);
        QVERIFY(box.isVisible());
    }
};

}  // namespace kestsss

QTEST_MAIN(kestsss::AboutBoxTest)
#include "about_box_test.moc"
