// A reaction that ends the run ends the process: EndSaverRun does not return, and it ends
// with exit code 0. Run inside the test program, a reaction that wrongly ended the run would
// end the test program itself with a passing exit code. So every test that drives the
// input watch or the password prompt runs in a fresh copy of the test program, started for
// its test function and data row alone, working in the same Windows directory; the test
// program looks at how the copy ended.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace kestsss::test {

inline constexpr char FreshCopyVariable[] = "KESTSSS_TEST_FRESH_COPY";

// True inside the copy.
inline bool InFreshCopy() {
    return qEnvironmentVariableIsSet(FreshCopyVariable);
}

// How the copy is expected to end.
enum class CopyEnd {
    Passes,      // the test function ran to its end and passed
    EndsTheRun,  // the run ended (exit code 0) before the test function could finish
};

struct FreshCopy {
    bool finished = false;  // within the time allowed
    int exitCode = -1;
    QString output;

    bool Reported() const { return output.contains(QStringLiteral("Totals:")); }
    bool Passed() const {
        return finished && exitCode == 0 &&
               output.contains(QRegularExpression(QStringLiteral("Totals: \\d+ passed, 0 failed")));
    }
    bool EndedTheRun() const { return finished && exitCode == 0 && !Reported(); }
    bool Ended(CopyEnd expected) const {
        return expected == CopyEnd::Passes ? Passed() : EndedTheRun();
    }
};

// Runs the current test function and data row in a fresh copy of this program.
inline FreshCopy RunInFreshCopy() {
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag()) {
        function += QLatin1Char(':') + QString::fromUtf8(tag);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(FreshCopyVariable), QStringLiteral("1"));
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {function});
    FreshCopy result;
    result.finished = copy.waitForFinished(60000) && copy.exitStatus() == QProcess::NormalExit;
    result.exitCode = copy.exitCode();
    result.output = QString::fromLocal8Bit(copy.readAll());
    return result;
}

}  // namespace kestsss::test

// At the start of a test function: in the test program, runs the function (and its data
// row) in a fresh copy, checks that the copy ended as `expected` and leaves the function;
// in the copy, goes on with the test.
#define KESTSSS_IN_FRESH_COPY(expected)                                                 \
    do {                                                                                \
        if (!::kestsss::test::InFreshCopy()) {                                          \
            const ::kestsss::test::FreshCopy copy_ = ::kestsss::test::RunInFreshCopy(); \
            QVERIFY2(copy_.Ended(expected), qPrintable(copy_.output));                  \
            return;                                                                     \
        }                                                                               \
    } while (false)
