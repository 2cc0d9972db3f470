// Opening a survey, stage by stage, against the floor: reading the same file
// into one fresh block and touching every record once.
//
//   open_bench [--records N] [--data DIR] [--survey FILE] [--table] [benchmark flags]
//
// --survey opens that file instead of a generated one; --table prints the
// scoreboard rows (open against raw read + sweep, and the stages' shares)
// instead of Google Benchmark's report.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/BenchTable.h"
#include "base/FileReading.h"
#include "survey/PointFile.h"
#include "survey/PointFileWriter.h"
#include "survey/ScannerPath.h"
#include "survey/Statistics.h"
#include "survey/SurveyDocument.h"
#include "survey/Timeline.h"

namespace {

std::string g_survey;

// A helicopter-like pass: 100 kHz-ish pulses, 20 m/s, a scan line across track.
std::string EnsureSurvey(const std::string& dir, int32_t records)
{
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/bench-" + std::to_string(records) + ".oxv";
    if (std::filesystem::exists(path)) return path;
    std::fprintf(stderr, "generating %s\n", path.c_str());
    oxv::PointFileLayout layout;
    oxv::PointFileWriter writer(path, layout, records);
    oxv::PointRecord r(layout);
    for (int32_t i = 0; i < records; ++i) {
        const double t = i * 0.004;  // 1/400 s units: 100 kHz
        const double along = t / 400.0 * 20.0;
        const double across = 60.0 * std::sin(i * 0.01);
        const auto mm = [](double m) { return static_cast<int32_t>(m * 1000.0); };
        r.SetXyz(mm(along), mm(across), mm(5.0 * std::sin(along * 0.01)));
        r.SetOrigin(mm(along), 0, mm(120.0));
        r.SetColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 40);
        r.SetAmplitude(static_cast<uint8_t>(i * 7));
        r.SetTime(t);
        r.SetPose(oxv::Pose{{1000, -500, 90000, mm(along), 0, mm(120.0)}});
        writer.Write(r);
    }
    if (!writer.Finish()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

std::unique_ptr<oxv::PointImage> ReadImage()
{
    oxv::ImageBlock block;
    if (oxv::ReadWholeFile(g_survey, block) != oxv::LoadStatus::Ok) std::abort();
    return std::make_unique<oxv::PointImage>(std::move(block));
}

void BM_RawReadAndSweep(benchmark::State& state)
{
    for (auto _ : state) {
        const int fd = open(g_survey.c_str(), O_RDONLY);
        const off_t size = lseek(fd, 0, SEEK_END);
        lseek(fd, 0, SEEK_SET);
        auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
        size_t done = 0;
        while (done < static_cast<size_t>(size)) {
            const ssize_t got = read(fd, block + done, static_cast<size_t>(size) - done);
            if (got <= 0) std::abort();
            done += static_cast<size_t>(got);
        }
        close(fd);
        int32_t count, stride;
        std::memcpy(&count, block + 72, 4);
        std::memcpy(&stride, block + 76, 4);
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t x;
            std::memcpy(&x, block + 268 + size_t{4} * static_cast<size_t>(stride) * static_cast<size_t>(i), 4);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
        std::free(block);
    }
}

// Our own read of the file into one block (the open's first stage) and one
// plain pass over every record's position: what an open could cost at best.
void BM_ReadAndOnePass(benchmark::State& state)
{
    for (auto _ : state) {
        const auto image = ReadImage();
        int64_t sum = 0;
        const int32_t n = image->Records();
        for (int32_t k = 0; k < n; ++k) sum += image->Xyz(static_cast<size_t>(k))[0];
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Open(benchmark::State& state)
{
    oxv::MemoryProfile profile;
    oxv::LoadObserver observer;
    for (auto _ : state) {
        oxv::SurveyDocument doc;
        if (doc.LoadPointFile(g_survey, profile, observer) != oxv::LoadStatus::Ok) std::abort();
        benchmark::DoNotOptimize(doc.m_pTimeline.get());
    }
}

void BM_StageRead(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(ReadImage());
}

void BM_StageStatistics(benchmark::State& state)
{
    const auto image = ReadImage();
    for (auto _ : state) benchmark::DoNotOptimize(oxv::ComputeStatistics(*image));
}

void BM_StageTimeline(benchmark::State& state)
{
    const auto image = ReadImage();
    for (auto _ : state) {
        std::unique_ptr<oxv::PlaybackTimeline> timeline;
        (void)oxv::MakeTimeline(*image, 1.0, 0.0333, timeline);
        benchmark::DoNotOptimize(timeline.get());
    }
}

void BM_StageScannerPath(benchmark::State& state)
{
    const auto image = ReadImage();
    for (auto _ : state) benchmark::DoNotOptimize(oxv::MakeScannerPath(*image));
}

// The process's peak resident set so far (VmHWM).
double PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
    return 0;
}

// The peak resident size of a child process that opens the survey, and
// with `replace` opens it again as the viewer replaces a survey with the
// next (the open one given back once the next file is found readable).
// Forked before any benchmark thread exists.
double PeakOfOpening(bool replace)
{
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        oxv::MemoryProfile profile;
        oxv::LoadObserver observer;
        oxv::SurveyDocument doc;
        if (doc.LoadPointFile(g_survey, profile, observer) != oxv::LoadStatus::Ok) _exit(1);
        if (replace) {
            doc.NewDocument();
            if (doc.LoadPointFile(g_survey, profile, observer) != oxv::LoadStatus::Ok) _exit(1);
        }
        const double peak = PeakResidentBytes();
        _exit(write(fds[1], &peak, sizeof peak) == sizeof peak ? 0 : 1);
    }
    close(fds[1]);
    double peak = 0;
    if (pid < 0 || read(fds[0], &peak, sizeof peak) != sizeof peak) peak = 0;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return peak;
}

bool IsWallTimed(const std::string& name)
{
    return name == "BM_Open" || name == "BM_RawReadAndSweep" || name == "BM_ReadAndOnePass";
}

// Keeps each benchmark's mean time per iteration to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) {
                const std::string name = run.run_name.function_name;
                seconds[name] = IsWallTimed(name) ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;  // milliseconds, as reported
};

// Collects the best repetition of each benchmark and prints nothing: on a
// shared machine the neighbours only ever add time.
class SilentReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            // The open walks the scanner path on a second core: its own
            // thread's processor time would leave that out, so the open and
            // its baseline are timed by the clock.
            const double t = IsWallTimed(name) ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            const auto it = seconds.find(name);
            if (it == seconds.end() || t < it->second) seconds[name] = t;
        }
    }
    std::map<std::string, double> seconds;  // processor milliseconds: the machine is shared
};

void PrintTable(const std::map<std::string, double>& ms, double peakOpen, double peakReplace)
{
    const auto at = [&](const char* name) {
        const auto it = ms.find(name);
        return it == ms.end() ? 0.0 : it->second;
    };
    int32_t count = 0;
    const int fd = open(g_survey.c_str(), O_RDONLY);
    if (fd < 0 || pread(fd, &count, 4, 72) != 4) std::abort();
    close(fd);
    const long long points = count;
    const double open = at("BM_Open"), raw = at("BM_RawReadAndSweep");
    namespace b = oxv::bench;
    b::Row("open (all four stages, wall)", points, b::Format("%.0f ms", open), b::Format("%.0f ms read+sweep", raw),
           open / raw, "<= 1.30", open / raw <= 1.30);
    const double onePass = at("BM_ReadAndOnePass");
    b::Row("open against our read + one pass", points, b::Format("%.0f ms", open),
           b::Format("%.0f ms read+pass", onePass), open / onePass, "<= 1.50", open / onePass <= 1.50);
    const double mib = 1048576.0;
    b::Row("peak RSS replacing a survey", points, b::Format("%.0f MiB", peakReplace / mib),
           b::Format("%.0f MiB one open", peakOpen / mib), peakOpen > 0 ? peakReplace / peakOpen : 0.0, "<= 1.05",
           peakOpen > 0 && peakReplace <= 1.05 * peakOpen);
    const char* stages[][2] = {{"BM_StageRead", "  read into one block"},
                               {"BM_StageStatistics", "  value ranges"},
                               {"BM_StageTimeline", "  timeline"},
                               {"BM_StageScannerPath", "  scanner path"}};
    for (const auto& s : stages) {
        const double t = at(s[0]);
        b::Row(s[1], points, b::Format("%.0f ms (%.0f%%)", t, open > 0 ? 100.0 * t / open : 0.0),
               b::Format("%.0f ms read+sweep", raw), t / raw, "", false);
    }
}

}  // namespace

BENCHMARK(BM_RawReadAndSweep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndOnePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageTimeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageScannerPath)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    int32_t records = 10'000'000;
    std::string dir = "bench-data";
    std::string survey;
    bool table = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            records = static_cast<int32_t>(std::atol(argv[++i]));
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc)
            dir = argv[++i];
        else if (!std::strcmp(argv[i], "--survey") && i + 1 < argc)
            survey = argv[++i];
        else if (!std::strcmp(argv[i], "--table"))
            table = true;
        else
            rest.push_back(argv[i]);
    }
    g_survey = survey.empty() ? EnsureSurvey(dir, records) : survey;
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (table) {
        const double peakOpen = PeakOfOpening(false), peakReplace = PeakOfOpening(true);
        // Best of three; one iteration each is plenty for the large files.
        static char repetitions[] = "--benchmark_repetitions=3";
        static char minTime[] = "--benchmark_min_time=0.2";
        char* tableArgs[] = {argv[0], repetitions, minTime};
        int tableCount = 3;
        benchmark::Initialize(&tableCount, tableArgs);
        SilentReporter silent;
        benchmark::RunSpecifiedBenchmarks(&silent);
        PrintTable(silent.seconds, peakOpen, peakReplace);
        benchmark::Shutdown();
        return 0;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double open = reporter.seconds["BM_Open"];
    const double raw = reporter.seconds["BM_RawReadAndSweep"];
    if (open > 0 && raw > 0)
        std::printf("\n%d records: open %.1f ms, raw read + sweep %.1f ms, ratio %.2f (aim <= 1.30)\n", records, open,
                    raw, open / raw);
    benchmark::Shutdown();
    return 0;
}
