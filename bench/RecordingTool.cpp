// scripts/bench-open's side of the comparison:
//   recording_tool write ROWS FILE   writes a recording of ROWS samples of a regulated oven
//   recording_tool open FILE         opens it as pidterm does, then prints the rows, the events,
//                                    and the seconds the opening took: wall time, then the
//                                    process's CPU time (user and system)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "RecordingReader.h"
#include "SyntheticRecording.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: recording_tool write ROWS FILE | recording_tool open FILE\n");
    return 2;
}

int Open(const std::string& path) {
    const auto files = pidterm::MakeSystemRecordingFileSystem();
    const std::clock_t cpuBegin = std::clock();
    const auto begin = std::chrono::steady_clock::now();
    const pidterm::RecordingLoad load = pidterm::RecordingReader::Open(path, *files);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    const double cpu = static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
    if (!load.recording) {
        std::fprintf(stderr, "%s\n", load.error.c_str());
        return 1;
    }
    for (const std::string& note : load.notes)
        std::fprintf(stderr, "%s\n", note.c_str());
    std::printf("rows %zu events %zu seconds %.3f %.3f\n", load.recording->Size(),
                load.recording->Events().size(), took.count(), cpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "write") {
        char* end = nullptr;
        const long rows = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || rows < 0) return Usage();
        if (!pidterm::bench::WriteSyntheticRecording(argv[3], rows)) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "open") return Open(argv[2]);
    return Usage();
}
