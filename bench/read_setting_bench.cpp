// The saver reads "Method" on every 10 ms tick and up to three keys on every mouse movement,
// each time at the moment of use: one read must stay far below a tick. A file that has not
// changed for a while costs one stat a read; one just written is read in full.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "settings/setting_table.h"
#include "support/temp_windows_dir.h"

namespace {

// A control.ini as a desktop leaves it: its own sections first, then the shared screen-saver
// password and this program's 17 keys.
const std::string RealisticControlIni =
    "[current]\r\n"
    "color schemes=Windows Default\r\n"
    "\r\n"
    "[color schemes]\r\n"
    "Arizona=804000,FFFFFF,FFFFFF,0,FFFFFF,0,808040,C0C0C0,FFFFFF,4080FF,C0C0C0,0,C0C0C0,"
    "C0C0C0,808080,0,808080,808000,FFFFFF,0,FFFFFF\r\n"
    "Black Leather Jacket=0,C0C0C0,FFFFFF,0,C0C0C0,0,800040,808080,FFFFFF,808080,808080,0,"
    "10E0E0E,C0C0C0,808080,0,808080,0,FFFFFF,0,FFFFFF\r\n"
    "Bordeaux=400080,C0C0C0,FFFFFF,0,FFFFFF,0,800080,C0C0C0,FFFFFF,FF0080,C0C0C0,0,C0C0C0,"
    "C0C0C0,808080,0,808080,800080,FFFFFF,0,FFFFFF\r\n"
    "Emerald City=404000,C0C0C0,FFFFFF,0,C0C0C0,0,408000,808040,FFFFFF,408000,808040,0,"
    "C0C0C0,C0C0C0,808080,0,808080,8000,FFFFFF,0,FFFFFF\r\n"
    "Windows Default=C0C0C0,808080,FFFFFF,0,FFFFFF,0,800000,C0C0C0,FFFFFF,C0C0C0,C0C0C0,0,"
    "808080,C0C0C0,808080,0,808080,800000,FFFFFF,0,FFFFFF\r\n"
    "\r\n"
    "[Custom Colors]\r\n"
    "ColorA=FFFFFF\r\nColorB=FFFFFF\r\nColorC=FFFFFF\r\nColorD=FFFFFF\r\n"
    "ColorE=FFFFFF\r\nColorF=FFFFFF\r\nColorG=FFFFFF\r\nColorH=FFFFFF\r\n"
    "\r\n"
    "[Patterns]\r\n"
    "(None)=(None)\r\n"
    "Boxes=127 65 65 65 65 65 127 0\r\n"
    "Paisley=2 7 7 2 32 80 80 32\r\n"
    "Weave=136 84 34 69 136 21 34 81\r\n"
    "Waffle=0 0 0 0 128 128 128 240\r\n"
    "Tulip=0 0 84 124 124 56 146 124\r\n"
    "\r\n"
    "[installed]\r\n"
    "3.1=yes\r\n"
    "\r\n"
    "[MMCPL]\r\n"
    "NumApps=14\r\n"
    "\r\n"
    "[drivers.desc]\r\n"
    "mciseq.drv=[MCI] MIDI Sequencer\r\n"
    "mciwave.drv=[MCI] Sound\r\n"
    "mcicda.drv=[MCI] CD Audio\r\n"
    "\r\n"
    "[ScreenSaver]\r\n"
    "Password=kiC\r\n"
    "\r\n"
    "[Screen Saver.Kest's]\r\n"
    "Picture=c:\\windows\\kest.bmp\r\n"
    "Speed=5\r\n"
    "Sensitivity=10\r\n"
    "PWProtected=1\r\n"
    "Picture2=c:\\windows\\kest2.bmp\r\n"
    "Sound=c:\\windows\\ow!.wav\r\n"
    "Mute=False\r\n"
    "Method=Bounce\r\n"
    "Time4Pic2=1\r\n"
    "Colour=0\r\n"
    "Ignore Mouse=False\r\n"
    "Ignore Keyboard=False\r\n"
    "Background Music File=c:\\windows\\canyon.mid\r\n"
    "Background Music=MIDI\r\n"
    "Keep Log=True\r\n"
    "Pattern File=No background picture selected\r\n"
    "Log File=c:\\windows\\kss.log\r\n";

void ReadRepeatedly(benchmark::State& state) {
    if (kestsss::ReadSetting(kestsss::key::PatternFile) != "No background picture selected") {
        state.SkipWithError("the key near the end does not read back");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestsss::ReadSetting(kestsss::key::PatternFile));
    }
}

// A file written a moment ago: its reads cannot rely on what an earlier read saw.
void ReadSettingNearTheEnd(benchmark::State& state) {
    const kestsss::test::TempWindowsDir windowsDir;
    windowsDir.Write("control.ini", RealisticControlIni);
    ReadRepeatedly(state);
}
BENCHMARK(ReadSettingNearTheEnd)->Repetitions(10)->ReportAggregatesOnly(true);

// A file last changed a few seconds ago, as during a saver run.
void SettleRealisticFile() {
    static const kestsss::test::TempWindowsDir windowsDir;
    static const bool settled = [] {
        windowsDir.Write("control.ini", RealisticControlIni);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return true;
    }();
    benchmark::DoNotOptimize(settled);
    setenv("KESTSSS_WINDIR", windowsDir.Path().c_str(), 1);
}

void ReadSettingOfASettledFile(benchmark::State& state) {
    SettleRealisticFile();
    ReadRepeatedly(state);
}
BENCHMARK(ReadSettingOfASettledFile)->Repetitions(10)->ReportAggregatesOnly(true);

// What a tick reads: "Method", and the choice the settings table makes of it.
void ReadMethodChoiceOfASettledFile(benchmark::State& state) {
    using namespace kestsss;
    SettleRealisticFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ChoiceOr(setting::Method, ReadSetting(setting::Method), Reader::Saver));
    }
}
BENCHMARK(ReadMethodChoiceOfASettledFile)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
